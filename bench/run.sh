#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The goal table of the benchmark (make bench): whole runs of hostdisk, in the default build
# (what make install gives) and the Release one, against the C floors (physical, conversion),
# the peer pipelines and a C hello world; a run on a terminal against one into a file; extract
# against list; instruction counts. Two generated corpora. Every timed command runs once per
# round, all of them side by side (hostdisk_measure), and each ratio is taken within a round:
# min / median / max over rounds.
#
#   bash bench/run.sh [Release build] [default build]   (make bench: build-bench build-bench-default)
#   HOSTDISK_BENCH_ROUNDS=n                              rounds (default 31)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
default=$(cd "${2:-build-bench-default}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rounds=${HOSTDISK_BENCH_ROUNDS:-31}
hostdisk=$default/hostdisk
image_tool=$default/hostdisk-image
bench=$build/bench

# The tools of the benchmark, installed when missing (as root), else named.
tools=(uconv:icu-devtools iconv:libc-bin nkf:nkf valgrind:valgrind callgrind_annotate:valgrind
    strace:strace python3:python3 dd:coreutils script:bsdutils)
missing=()
for tool in "${tools[@]}"; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
    if ((EUID != 0)); then
        echo "the benchmark needs, as root: apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The runs see only the settings made here: no kanji code, source encoding, trace, fault or
# console choice from the caller's environment.
unset KC HOSTDISK_TRACE HOSTDISK_FAULT HOSTDISK_WRITE_LOG HOSTDISK_CONSOLE HOSTDISK_SOURCE
for letter in {A..P}; do unset "HOSTDISK_$letter"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/hostdisk-bench.XXXXXX")
trap 'if [[ -n ${HOSTDISK_BENCH_KEEP:-} ]]; then echo "kept: $work" >&2; else rm -rf "$work"; fi' EXIT
capacity=11544   # 80-byte records that the data area of a 256-byte-sector diskette holds
target=11464     # the records of the full-diskette file: 99.3 % of them

"$image_tool" create "$work/blank.d88" >/dev/null
"$image_tool" create "$work/blank.imd" >/dev/null
"$image_tool" create --extension-cylinders 3 "$work/blank3.d88" >/dev/null
"$image_tool" create --type 1 "$work/blank1.d88" >/dev/null
d1_records=1880   # records of the file that fills a Diskette 1 (1,898 sectors of one 80-byte record)

# A fresh copy of a blank image, made durable, so that a run's syncs flush only its own writes.
prepare() { echo "cp -f '$1' '$2' && sync '$2'"; }

# One run of hostdisk onto a fresh copy of blank image $2 from directory $1; prints the sum of
# the record counts of the console (every file's line ends with it); fails as the run fails.
records() {  # directory blank
    eval "$(prepare "$2" "$work/disk")"
    HOSTDISK_A=$1 HOSTDISK_B=$work/disk "$hostdisk" 'a:*.TXT' b: 2>"$work/console" || return 1
    python3 -c 'import re, sys
print(sum(int(n) for n in re.findall(rb" : *(\d+)\n", open(sys.argv[1], "rb").read())))' \
        "$work/console"
}

# The checked run of each full case: exit code 0, as many data sets as files and at least one
# record a line, the image checks clean. Then the same run under strace: prints the stretches
# it wrote into the image, grouped by the syncs, for the floor ("o:n,o:n/o:n"; contiguous
# stretches of a group joined; "0:0" for a sync without writes before it).
stretches() {  # directory blank
    local files lines got
    files=$(ls "$1" | wc -l)
    lines=$(cat "$1"/*.TXT | wc -l)
    got=$(records "$1" "$2") || { cat "$work/console" >&2; return 1; }
    if ((got < lines)) || [[ $(grep -ac ' : *[0-9]*$' "$work/console" || true) != "$files" ]]; then
        echo "the run of $1 did not convert every file whole ($got records)" >&2
        return 1
    fi
    if ! "$image_tool" check "$work/disk" >"$work/check" 2>&1; then
        echo "the diskette made from $1 does not check clean:" >&2
        cat "$work/check" >&2
        return 1
    fi
    eval "$(prepare "$2" "$work/disk")"
    HOSTDISK_A=$1 HOSTDISK_B=$work/disk strace -qq -e trace=%file,%desc -e signal=none \
        -o "$work/strace" "$hostdisk" 'a:*.TXT' b: 2>/dev/null
    python3 - "$work/strace" "$work/disk" <<'STRACE'
import re, sys
# Only pwrite64 and f(data)sync on the image are understood; any other way of changing it
# stops the benchmark rather than give a floor that writes less than the run.
groups, group, image = [], [], set()
for line in open(sys.argv[1], errors="replace"):
    call = re.match(r"(\w+)\((\d+)?", line)
    if not call:
        continue
    name, fd = call.group(1), call.group(2)
    if name == "openat" and '"%s"' % sys.argv[2] in line:
        image.add(line.rsplit("= ", 1)[1].split()[0])
    elif name in ("rename", "renameat", "renameat2", "truncate", "unlink", "unlinkat") and \
            sys.argv[2] in line:
        sys.exit("the run changes the image by " + line)
    elif fd not in image:
        continue
    elif name == "close":
        image.discard(fd)
    elif name == "pwrite64":
        offset, size = map(int, re.search(r", (\d+)\) += (\d+)$", line).groups())
        if group and group[-1][0] + group[-1][1] == offset:
            group[-1][1] += size
        else:
            group.append([offset, size])
    elif name in ("fsync", "fdatasync"):
        groups.append(group)
        group = []
    elif re.match(r"(p?writev?|pwritev2|ftruncate|fallocate|copy_file_range|sendfile)$", name):
        sys.exit("the floor does not know this write of the run: " + line)
if not any(groups) or group:
    sys.exit("no writes into the image found, or writes after its last sync")
print("/".join(",".join("%d:%d" % tuple(s) for s in g) or "0:0" for g in groups))
STRACE
}

# The inputs of corpus $1 in $work/$1: one/TEXT.TXT filling the diskette to $target records,
# many/ (300 files of about 36 records, filling most of a diskette with three label extension
# cylinders), all/ (383 files, as many as those labels hold, of as many lines as fit), ten/ (the
# first 10 of them), line/ (one line). The sizes come from a trial run: the records a byte and a
# line of the mix.
make_inputs() {  # mix
    local dir=$work/$1 trial lines bytes got per_file per_file_all
    mkdir -p "$dir/one" "$dir/line" "$dir/trial" "$dir/ten"
    python3 "$here/make_corpus.py" file "$dir/trial/TEXT.TXT" 300000 "$1"
    trial=$(records "$dir/trial" "$work/blank.d88")
    lines=$(wc -l <"$dir/trial/TEXT.TXT")
    bytes=$((300000 * target / trial))
    per_file=$(((36 * lines + trial / 2) / trial))
    ((per_file > 0)) || per_file=1
    for _ in 1 2 3 4 5; do
        python3 "$here/make_corpus.py" file "$dir/one/TEXT.TXT" "$bytes" "$1"
        got=$(records "$dir/one" "$work/blank.d88") || got=$((capacity + 1))
        ((got > capacity)) || break
        bytes=$((bytes * 99 / 100))
    done
    for _ in 1 2 3; do
        rm -rf "$dir/many"
        python3 "$here/make_corpus.py" files "$dir/many" 300 "$per_file" "$1"
        records "$dir/many" "$work/blank3.d88" >/dev/null && break
        per_file=$((per_file - 1))
    done
    per_file_all=$((per_file * 300 / 383))
    ((per_file_all > 0)) || per_file_all=1
    for _ in 1 2 3; do
        rm -rf "$dir/all"
        python3 "$here/make_corpus.py" files "$dir/all" 383 "$per_file_all" "$1"
        records "$dir/all" "$work/blank3.d88" >/dev/null && break
        per_file_all=$((per_file_all - 1))
    done
    cp "$dir"/all/F00{01..10}.TXT "$dir/ten"
    mkdir -p "$dir/hundred" "$dir/three_hundred"
    cp "$dir"/all/F0{001..100}.TXT "$dir/hundred"
    cp "$dir"/all/F0{001..300}.TXT "$dir/three_hundred"
    python3 "$here/make_corpus.py" line "$dir/line/LINE.TXT" "$1"
    echo "corpus $1 $(stat -c %s "$dir/one/TEXT.TXT") $got $capacity $per_file $per_file_all" \
        >"$dir/facts"
}

# The plan of corpus $1 for hostdisk_measure: one command a line, fields separated by tabs.
# Each run of hostdisk is there twice: NAME in the default build, NAME.release in the Release
# one. The floors take the stretches that the checked run (default build) wrote.
plan() {  # mix
    local dir=$work/$1 text=$work/$1/one/TEXT.TXT disk=$work/disk groups
    local peer_out="status=none of=$work/peer.out" floor=$bench/hostdisk_floor
    line() { local IFS=$'\t'; echo "$*"; }
    # hostdisk NAME BLANK DIRECTORY: the run onto a fresh copy of BLANK in both builds.
    runs() {
        local suffix program
        for suffix in "" .release; do
            program=$default/hostdisk
            [[ -z $suffix ]] || program=$build/hostdisk
            line "$1$suffix" "$(prepare "$2" "$disk.$1")" \
                "HOSTDISK_A=$3" "HOSTDISK_B=$disk.$1" "$program" 'a:*.TXT' b:
        done
    }
    for format in d88 imd; do
        groups=$(stretches "$dir/one" "$work/blank.$format")
        cp "$disk" "$dir/full.$format"
        runs "$format" "$work/blank.$format" "$dir/one"
        line "$format.physical" "$(prepare "$work/blank.$format" "$disk.$format")" \
            "$floor" "$disk.$format" "$groups"
        line "$format.convert" "$(prepare "$work/blank.$format" "$disk.$format")" \
            "$floor" "$disk.$format" "$groups" "$text"
        if [[ $format == d88 ]]; then
            line d88.unsynced "$(prepare "$work/blank.d88" "$disk.d88")" \
                "$floor" --no-syncs "$disk.d88" "$groups"
        fi
    done
    groups=$(stretches "$dir/many" "$work/blank3.d88")
    runs many "$work/blank3.d88" "$dir/many"
    line many.floor "$(prepare "$work/blank3.d88" "$disk.many")" \
        "$floor" --two-syncs "$disk.many" "$groups" "$dir/many"/*.TXT
    # put of the same 300 files with the same options, beside hostdisk's run of them.
    line put "$(prepare "$work/blank3.d88" "$disk.put")" "$image_tool" put "$disk.put" "$dir/many"
    stretches "$dir/all" "$work/blank3.d88" >/dev/null
    cp "$disk" "$dir/all.d88"
    runs all "$work/blank3.d88" "$dir/all"
    stretches "$dir/ten" "$work/blank3.d88" >/dev/null
    cp "$disk" "$dir/ten.d88"
    groups=$(stretches "$dir/line" "$work/blank.d88")
    runs oneline "$work/blank.d88" "$dir/line"
    line oneline.convert "$(prepare "$work/blank.d88" "$disk.oneline")" \
        "$floor" "$disk.oneline" "$groups" "$dir/line/LINE.TXT"
    # On a terminal (script gives the run one) and, for the reference, under the same script
    # with standard error into a file.
    local run="$default/hostdisk 'a:*.TXT' b:"
    line terminal "$(prepare "$work/blank.d88" "$disk.terminal")" \
        "HOSTDISK_A=$dir/one" "HOSTDISK_B=$disk.terminal" script -qec "$run" /dev/null
    line terminal.file "$(prepare "$work/blank.d88" "$disk.terminal")" \
        "HOSTDISK_A=$dir/one" "HOSTDISK_B=$disk.terminal" script -qec \
        "$run 2>$work/console.file" /dev/null
    line "peer.uconv" "" /bin/sh -c \
        "uconv -f shift_jis -t ibm-930 '$text' | tr '\\045' '\\n' | dd conv=block cbs=80 $peer_out"
    line "peer.iconv" "" /bin/sh -c \
        "iconv -f SHIFT_JIS -t EUC-JP '$text' | dd conv=ebcdic,block cbs=80 $peer_out"
    line "peer.nkf" "" /bin/sh -c "nkf -S -e -x '$text' | dd conv=ebcdic,block cbs=80 $peer_out"
    line shell "" /bin/sh -c true
    line hello "" "$bench/hostdisk_hello"
    line list "" "$image_tool" list "$dir/full.d88"
    line extract.utf8 "" "$image_tool" extract "$dir/full.d88" TEXT --encoding utf-8
    line extract.sjis "" "$image_tool" extract "$dir/full.d88" TEXT --encoding sjis
    # Each command on a full Diskette 1 beside the same on a full 2D: put fills a blank one,
    # list, check and extract read the full one that a checked put made.
    # The Diskette 1's file: the first lines of the full one, as many as make about d1_records
    # records (fewer where the corpus's lines make more records each).
    mkdir -p "$dir/d1" "$dir/d2d"
    cp "$text" "$dir/d2d/TEXT.TXT"
    local kind lines
    lines=$(($(wc -l <"$text") * d1_records / target))
    for kind in d1 d2d; do
        local blank=$work/blank.d88
        [[ $kind == d2d ]] || blank=$work/blank1.d88
        while :; do
            [[ $kind == d2d ]] || head -n "$lines" "$text" >"$dir/d1/TEXT.TXT"
            eval "$(prepare "$blank" "$dir/$kind.d88")"
            "$image_tool" put "$dir/$kind.d88" "$dir/$kind/TEXT.TXT" >/dev/null 2>&1 && break
            [[ $kind == d1 && $lines -gt 100 ]] ||
                { echo "put onto the blank $kind failed" >&2; return 1; }
            lines=$((lines * 97 / 100))
        done
        "$image_tool" check "$dir/$kind.d88" >/dev/null ||
            { echo "the $kind that put made does not check clean" >&2; return 1; }
        line "$kind.put" "$(prepare "$blank" "$disk.$kind")" \
            "$image_tool" put "$disk.$kind" "$dir/$kind/TEXT.TXT"
        line "$kind.list" "" "$image_tool" list "$dir/$kind.d88"
        line "$kind.check" "" "$image_tool" check "$dir/$kind.d88"
        line "$kind.extract" "" "$image_tool" extract "$dir/$kind.d88" TEXT --output /dev/null
    done
}

# callgrind of one command: its total and the inclusive counts of its parts (callgrind_share.py).
profile() {  # case kind command...
    local name=$1 kind=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$@" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes --threshold=100 "$work/cg" 2>/dev/null |
        python3 "$here/callgrind_share.py" "$name" "$kind"
}

# Instruction counts (callgrind) of corpus $1, in the default build: the full D88 run, the 300
# files, the one-line run, the hello world, list and extract, each with its parts; the full and
# the one-line run in the Release build; check of the diskettes of 383, 10 and no data sets
# (blank, three label extension cylinders); and the record conversion over one pass of the file
# under JEF/K0 and KEIS/K0.
count() {  # mix
    local dir=$work/$1
    eval "$(prepare "$work/blank.d88" "$work/disk")"
    HOSTDISK_A=$dir/one HOSTDISK_B=$work/disk profile d88 run "$hostdisk" 'a:*.TXT' b:
    eval "$(prepare "$work/blank.d88" "$work/disk")"
    HOSTDISK_A=$dir/one HOSTDISK_B=$work/disk profile d88.release run "$build/hostdisk" 'a:*.TXT' b:
    eval "$(prepare "$work/blank3.d88" "$work/disk")"
    HOSTDISK_A=$dir/many HOSTDISK_B=$work/disk profile many run "$hostdisk" 'a:*.TXT' b:
    eval "$(prepare "$work/blank.d88" "$work/disk")"
    HOSTDISK_A=$dir/line HOSTDISK_B=$work/disk profile oneline run "$hostdisk" 'a:*.TXT' b:
    eval "$(prepare "$work/blank.d88" "$work/disk")"
    HOSTDISK_A=$dir/line HOSTDISK_B=$work/disk profile oneline.release run "$build/hostdisk" \
        'a:*.TXT' b:
    profile hello run "$bench/hostdisk_hello"
    profile list image_tool "$image_tool" list "$dir/full.d88"
    profile extract.utf8 image_tool "$image_tool" extract "$dir/full.d88" TEXT --encoding utf-8
    profile extract.sjis image_tool "$image_tool" extract "$dir/full.d88" TEXT --encoding sjis
    profile check.383 image_tool "$image_tool" check "$dir/all.d88"
    profile check.10 image_tool "$image_tool" check "$dir/ten.d88"
    profile check.0 image_tool "$image_tool" check "$work/blank3.d88"
    # put of the first 10, 100, 300 and 383 of the 383 files: what each file adds.
    local files
    for files in ten:10 hundred:100 three_hundred:300 all:383; do
        eval "$(prepare "$work/blank3.d88" "$work/disk")"
        profile "put.${files#*:}" image_tool "$image_tool" put "$work/disk" "$dir/${files%%:*}"
    done
    local counted
    for code in JEF KEIS; do
        valgrind --tool=callgrind --callgrind-out-file="$work/cg" --toggle-collect='convert_run_record*' \
            "$bench/hostdisk_bench" --once "$code" 0 "$dir/one/TEXT.TXT" >/dev/null 2>&1
        counted=$(awk '/^(summary|totals):/ {print $2}' "$work/cg" | tail -1)
        [[ $counted -gt 0 ]] || { echo "callgrind counted no convert_run_record under $code" >&2; return 1; }
        echo "convert_record $code $counted"
    done
}

for mix in mixed kanji; do
    echo "corpus $mix: inputs, checked runs, $rounds rounds, callgrind" >&2
    make_inputs "$mix"
    plan "$mix" >"$work/$mix/plan"
    "$bench/hostdisk_measure" "$rounds" "$work/$mix/plan" >"$work/$mix/times"
    count "$mix" >>"$work/$mix/facts"
done
python3 "$here/table.py" "$rounds" "$work/mixed" "$work/kanji"
