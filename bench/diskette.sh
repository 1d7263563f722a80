#!/usr/bin/env bash
# Whole runs of hostdisk filling a 256-byte-sector D88 diskette, measured side by side with
#   - the I/O floor: the same bytes written into a copy of the same image with the same number
#     of fdatasync calls as the run makes (hostdisk_io_floor), and
#   - the nearest peer pipeline that makes fixed 80-byte EBCDIC records without a diskette:
#     uconv -f shift_jis -t ibm-930 | tr '\045' '\n' | dd conv=block cbs=80, one per file.
# Then the peak memory of a full run, and how the cost grows with the input (times, the share
# of the syncs, instruction counts and the share of the label scan).
#
#   bash bench/diskette.sh [build directory]          (make bench runs it after the others)
#   HOSTDISK_BENCH_RUNS=n   runs per command (default 15); the figures are medians
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${HOSTDISK_BENCH_RUNS:-15}
hostdisk=$build/hostdisk
image_tool=$build/hostdisk-image
floor=$build/bench/hostdisk_io_floor
no_sync=$build/bench/libhostdisk_no_sync.so

missing=()
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
command -v uconv >/dev/null 2>&1 || missing+=(icu-devtools)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
if ((${#missing[@]})); then
    echo "whole-run benchmark skipped: it needs ${missing[*]} (sudo apt-get install -y ${missing[*]})"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hostdisk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/peer"

# The inputs: single files of 10 KB, 100 KB and 900 KB (the full diskette: 11,464 records of
# the 11,544 that 74 cylinders of 3 records per sector hold), and sets of 1, 10, 100 and 300
# files of 36 lines each (300 of them fill the diskette with three label extension cylinders).
for size in 10000 100000 900000; do
    mkdir -p "$work/in/s$size"
    python3 "$here/make_corpus.py" file "$work/in/s$size/TEXT.TXT" "$size"
done
python3 "$here/make_corpus.py" files "$work/in/n300" 300 36
for count in 1 10 100; do
    mkdir -p "$work/in/n$count"
    cp $(ls "$work/in/n300"/*.TXT | head -n "$count") "$work/in/n$count/"
done
"$image_tool" create "$work/plain.d88" >/dev/null
"$image_tool" create --extension-cylinders 3 "$work/ext3.d88" >/dev/null

disk=$work/disk.d88
# The copy of the blank image is made durable before each run, so that a run's syncs flush
# only what the run itself wrote.
prepare() { echo "cp -f '$1' '$disk' && sync '$disk'"; }
drives() { echo "HOSTDISK_A='$work/in/$1' HOSTDISK_B='$disk'"; }
run_hostdisk() { echo "$(drives "$1") '$hostdisk' 'a:*.TXT' b:"; }
run_peer() {
    echo "for f in '$work/in/$1'/*.TXT; do uconv -f shift_jis -t ibm-930 \"\$f\" |" \
        "tr '\\045' '\\n' | dd conv=block cbs=80 status=none of='$work/peer/'\"\${f##*/}\"; done"
}

# One checked run: exit code 0, every record on the diskette, the diskette checks clean. Prints the bytes the run wrote
# into the image between one sync and the next, "n,n,...", from strace (without strace: the
# sector bytes of the disk BIOS trace spread over one sync per data set and one at the end).
stretches() {  # input image
    local trace=$work/trace
    rm -f "$trace"
    eval "$(prepare "$2")"
    if ! (eval "HOSTDISK_TRACE='$trace' $(run_hostdisk "$1")") 2>"$work/console"; then
        echo "hostdisk failed on $1:" >&2
        cat "$work/console" >&2
        exit 1
    fi
    # Each file's line ends with its record count; together they are every line of the input.
    if ! python3 - "$work/console" "$work/in/$1"/*.TXT <<'CHECK'; then
import re, sys
counts = [int(n) for n in re.findall(rb" : *(\d+)\n", open(sys.argv[1], "rb").read())]
lines = [open(f, "rb").read().count(b"\n") for f in sys.argv[2:]]
sys.exit(0 if sorted(counts) == sorted(lines) else "records written: %d of %d" % (sum(counts), sum(lines)))
CHECK
        echo "hostdisk did not convert every file of $1 whole" >&2
        exit 1
    fi
    if ! "$image_tool" check "$disk" >"$work/check" 2>&1; then
        echo "the diskette made from $1 does not check clean:" >&2
        cat "$work/check" >&2
        exit 1
    fi
    if command -v strace >/dev/null 2>&1; then
        eval "$(prepare "$2")"
        eval "$(drives "$1") strace -f -qq -e trace=pwrite64,fsync,fdatasync -o '$work/strace'" \
            "'$hostdisk' 'a:*.TXT' b:" 2>/dev/null
        awk '/^[0-9]+ +pwrite64|^pwrite64/ { n += $NF }
             /f(data)?sync\(/ { printf "%s%d", sep, n; sep = ","; n = 0 }
             END { print "" }' "$work/strace"
    else
        local bytes syncs
        bytes=$(awk '$1 == "write" && $NF == "0000" { n += $6 * ($3 == 0 && $4 == 0 ? 128 : 256) }
                     END { print n + 0 }' "$trace")
        syncs=$(($(ls "$work/in/$1" | wc -l) + 1))
        python3 -c 'import sys; b, s = map(int, sys.argv[1:]); print(",".join(str(b * (k + 1) // s - b * k // s) for k in range(s)))' \
            "$bytes" "$syncs"
    fi
}

cpu() {  # json name -> mean user + system seconds
    python3 -c 'import json,sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
print(r[sys.argv[2]]["user"] + r[sys.argv[2]]["system"])' "$1" "$2"
}

median() {  # json name -> median seconds
    python3 -c 'import json,sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
print(r[sys.argv[2]]["median"])' "$1" "$2"
}

hyper() {  # json, then hyperfine arguments
    local json=$1
    shift
    if ! hyperfine --style none --runs "$runs" --warmup 2 --export-json "$json" "$@" \
        >"$work/hyperfine.log" 2>&1; then
        cat "$work/hyperfine.log" >&2
        exit 1
    fi
}

ms() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) * 1000))' "$1"; }
ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }

echo
echo "Whole runs on a 256-byte-sector D88, medians of $runs runs (hyperfine); the floor makes"
echo "as many fdatasync calls as the run (one per data set before its label, one at the end)."
printf "%-26s %10s %10s %10s %8s %8s %10s\n" "full diskette" "hostdisk" "I/O floor" "peer" \
    "/floor" "peer/" "syncs"
for case in "s900000 plain.d88 one file of 900 KB" "n300 ext3.d88 300 files of 2.8 KB"; do
    set -- $case
    input=$1 image=$work/$2
    shift 2
    floor_stretches=$(stretches "$input" "$image")
    syncs=$(echo "$floor_stretches" | tr ',' '\n' | wc -l)
    # hostdisk and the floor without a shell between (-N), the drives bound in the environment;
    # hostdisk and the peer pipeline both through the shell, which hyperfine subtracts.
    json=$work/full-$input.json
    (
        export HOSTDISK_A="$work/in/$input" HOSTDISK_B="$disk"
        hyper "$json" -N --prepare "bash -c \"$(prepare "$image")\"" \
            -n hostdisk "'$hostdisk' 'a:*.TXT' b:" \
            -n floor "'$floor' '$disk' $floor_stretches $(printf "'%s' " "$work/in/$input"/*.TXT)"
    )
    hyper "$json.peer" --prepare "$(prepare "$image")" \
        -n hostdisk "$(run_hostdisk "$input")" -n peer "$(run_peer "$input")"
    h=$(median "$json" hostdisk) f=$(median "$json" floor)
    hs=$(median "$json.peer" hostdisk) p=$(median "$json.peer" peer)
    printf "%-26s %7s ms %7s ms %7s ms %8s %8s %10s\n" "$*" "$(ms "$h")" "$(ms "$f")" \
        "$(ms "$p")" "$(ratio "$h" "$f")" "$(ratio "$p" "$hs")" "$syncs"
    h=$(cpu "$json" hostdisk) f=$(cpu "$json" floor) p=$(cpu "$json.peer" peer)
    printf "%-26s %7s ms %7s ms %7s ms %8s %8s\n" "  CPU time (user + system)" "$(ms "$h")" \
        "$(ms "$f")" "$(ms "$p")" "$(ratio "$h" "$f")" "$(ratio "$p" "$h")"
done
echo "(times: medians of the wall-clock time, which holds the waiting for the syncs; CPU time:"
echo "mean user + system time, for the peer of all its processes and the shell)"
echo "goals: hostdisk/floor at most 2, peer/hostdisk at least 5"

echo
echo "Peak memory (maximum resident set size of the process, GNU time)"
for case in "s900000 plain.d88 one file of 900 KB" "n300 ext3.d88 300 files"; do
    set -- $case
    eval "$(prepare "$work/$2")"
    if [[ -x /usr/bin/time ]]; then
        HOSTDISK_A="$work/in/$1" HOSTDISK_B="$disk" /usr/bin/time -o "$work/rss" -f %M \
            "$hostdisk" 'a:*.TXT' b: 2>/dev/null
        kb=$(tail -1 "$work/rss")
    else
        kb="- (GNU time not installed: sudo apt-get install -y time)"
    fi
    shift 2
    printf "%-26s %8s KB\n" "$*" "$kb"
done
echo "goal: under 6 MB (6144 KB)"

echo
echo "Growth with the input: medians of $runs runs, also with fsync/fdatasync made no-ops"
echo "(LD_PRELOAD), and callgrind's instruction count of the whole process and of the label scan"
have_valgrind=0
command -v valgrind >/dev/null 2>&1 && command -v callgrind_annotate >/dev/null 2>&1 && have_valgrind=1
: >"$work/rows"
for case in "s10000 plain.d88 10 KB" "s100000 plain.d88 100 KB" "s900000 plain.d88 900 KB" \
    "n1 ext3.d88 1 file" "n10 ext3.d88 10 files" "n100 ext3.d88 100 files" \
    "n300 ext3.d88 300 files"; do
    set -- $case
    input=$1 image=$work/$2
    shift 2
    records=$(cat "$work/in/$input"/*.TXT | wc -l)
    files=$(ls "$work/in/$input" | wc -l)
    json=$work/grow-$input.json
    (
        export HOSTDISK_A="$work/in/$input" HOSTDISK_B="$disk"
        hyper "$json" -N --prepare "bash -c \"$(prepare "$image")\"" \
            -n hostdisk "env LD_PRELOAD= '$hostdisk' 'a:*.TXT' b:" \
            -n nosync "env LD_PRELOAD='$no_sync' '$hostdisk' 'a:*.TXT' b:"
    )
    counts="0 0"
    if ((have_valgrind)); then
        eval "$(prepare "$image")"
        HOSTDISK_A="$work/in/$input" HOSTDISK_B="$disk" valgrind --tool=callgrind \
            --callgrind-out-file="$work/cg" "$hostdisk" 'a:*.TXT' b: 2>/dev/null
        counts=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/cg" 2>/dev/null |
            python3 "$here/callgrind_share.py")
    fi
    echo "$*|$records|$files|$(median "$json" hostdisk)|$(median "$json" nosync)|$counts" \
        >>"$work/rows"
done
python3 - "$work/rows" <<'TABLE'
import sys
rows = []
for line in open(sys.argv[1]):
    name, records, files, synced, unsynced, counts = line.rstrip("\n").split("|")
    total, scan = map(int, counts.split())
    rows.append((name, int(records), int(files), float(synced) * 1e3, float(unsynced) * 1e3,
                 total, scan))
print("%-10s %8s %10s %10s %7s %14s %10s %12s" % ("input", "records", "hostdisk", "no syncs",
      "syncs", "instructions", "per record", "label scan"))
for name, records, files, synced, unsynced, total, scan in rows:
    print("%-10s %8d %7.2f ms %7.2f ms %6.0f%% %14s %10s %12s" % (
        name, records, synced, unsynced, 100 * (1 - unsynced / synced),
        "{:,}".format(total) if total else "-", "%.0f" % (total / records) if total else "-",
        "%.1f%%" % (100.0 * scan / total) if total else "-"))
def slope(a, b, unit, per):
    (na, ra, fa, sa, ua, ta, ca), (nb, rb, fb, sb, ub, tb, cb) = rows[a], rows[b]
    n = (rb - ra) if per == "record" else (fb - fa)
    line = "from %s to %s: %.2f %s per %s (%.2f without the syncs)" % (
        na, nb, (sb - sa) / n * unit, "us" if unit == 1000 else "ms", per, (ub - ua) / n * unit)
    if tb:
        line += ", %.0f instructions per %s, of them %.0f in the label scan" % (
            (tb - ta) / n, per, (cb - ca) / n)
    print(line)
slope(0, 2, 1000, "record")
slope(3, 6, 1, "file")
TABLE
