#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs two builds' hostdisk and hostdisk-image over the same scenarios and compares what each
# leaves: the image, the console bytes (standard error and output), the exit code, the BIOS
# trace and the host call log (HOSTDISK_WRITE_LOG, its descriptors and times taken away).
# For a change of shape that must not change behaviour:
#
#   bash tools/compare_programs.sh OLD_BUILD NEW_BUILD
#
# Prints one line per scenario that differs and, at the end, how many were compared.
set -uo pipefail
old=$(cd "${1:?old build directory}" && pwd)
new=$(cd "${2:?new build directory}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hostdisk-compare.XXXXXX")
trap '[[ -n ${HOSTDISK_COMPARE_KEEP:-} ]] && echo "kept: $work" >&2 || rm -rf "$work"' EXIT
unset KC HOSTDISK_TRACE HOSTDISK_FAULT HOSTDISK_WRITE_LOG HOSTDISK_CONSOLE HOSTDISK_SOURCE
for letter in {A..P}; do unset "HOSTDISK_$letter"; done

# The inputs: the samples, the benchmark's corpora (one large file, 300 small ones, one line),
# files that take aliases, a UTF-8 file, an empty one, a binary one.
src=$work/src
mkdir -p "$src/mixed" "$src/kanji" "$src/alias" "$src/odd"
cp "$here"/samples/*.TXT "$src/" 2>/dev/null
python3 "$here/bench/make_corpus.py" file "$src/mixed/ONE.TXT" 200000 mixed
python3 "$here/bench/make_corpus.py" file "$src/kanji/ONE.TXT" 120000 kanji
python3 "$here/bench/make_corpus.py" files "$src/many" 300 30 mixed
python3 "$here/bench/make_corpus.py" line "$src/odd/LINE.TXT" kanji
printf 'a\n' >"$src/alias/Long file name.txt"
printf 'b\n' >"$src/alias/Long file nameX.txt"
printf 'c\n' >"$src/alias/LONGFI~1.TXT"
printf 'caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\n' >"$src/odd/UTF8.TXT"
: >"$src/odd/EMPTY.TXT"
head -c 5000 /dev/urandom >"$src/odd/BIN.DAT"

compared=0
differing=0

# One scenario: NAME, the image to start from (create options, or "none"), then the command;
# {IMG} in the command is the image, {OUT} a file the command may write. Both builds run it
# with the same environment (the caller's exports) in their own copies.
scenario() {
    local name=$1 create=$2
    shift 2
    local side base=$work/base.${IMG_FORMAT:-d88}
    rm -f "$base"
    if [[ $create != none ]]; then
        # shellcheck disable=SC2086
        "$old/hostdisk-image" create $create "$base" >/dev/null
    fi
    for side in old new; do
        local dir=$work/run/$side
        rm -rf "$dir"
        mkdir -p "$dir"
        local build=$old
        [[ $side == new ]] && build=$new
        [[ -f $base ]] && cp "$base" "$dir/img.${IMG_FORMAT:-d88}"
        local words=() w
        for w in "$@"; do
            w=${w//\{IMG\}/$dir/img.${IMG_FORMAT:-d88}}
            w=${w//\{OUT\}/$dir/out}
            w=${w//\{BIN\}/$build}
            words+=("$w")
        done
        (
            cd "$dir" || exit 1
            export HOSTDISK_B=$dir/img.${IMG_FORMAT:-d88}
            [[ -n ${WITH_TRACE:-} ]] && export HOSTDISK_TRACE=$dir/trace
            [[ -n ${WITH_LOG:-} ]] && export HOSTDISK_WRITE_LOG=$dir/log
            "${words[@]}" >"$dir/stdout" 2>"$dir/stderr" <"${STDIN_FROM:-/dev/null}"
            echo $? >"$dir/code"
        )
        # The image's path is each side's own: named alike for the comparison.
        for f in stdout stderr trace out; do
            [[ -f $dir/$f ]] && sed -i "s|$dir|DIR|g" "$dir/$f"
        done
        # The write log with the files named by their order of appearance (the log names each by
        # its inode), and the paths of each side alike.
        if [[ -f $dir/log ]]; then
            sed -i "s|$dir|DIR|g" "$dir/log"
            awk -F'\t' 'BEGIN { OFS = FS } { if (!($3 in id)) id[$3] = ++n; $3 = "f" id[$3]; print }' \
                "$dir/log" >"$dir/log.named" && mv "$dir/log.named" "$dir/log"
        fi
    done
    compared=$((compared + 1))
    local f
    for f in code stdout stderr trace log out img.d88 img.imd; do
        local a=$work/run/old/$f b=$work/run/new/$f
        [[ -e $a || -e $b ]] || continue
        if ! cmp -s "$a" "$b"; then
            echo "differs: $name ($f)"
            differing=$((differing + 1))
            return
        fi
    done
}

hd() { echo "{BIN}/hostdisk"; }
hi() { echo "{BIN}/hostdisk-image"; }

for console in sjis utf-8 ""; do
    export HOSTDISK_CONSOLE=$console
    [[ -z $console ]] && unset HOSTDISK_CONSOLE
    c=${console:-locale}
    for format in d88 imd; do
        export IMG_FORMAT=$format
        export HOSTDISK_A=$src
        scenario "samples $format $c" "" "$(hd)" 'a:*.TXT' b:
        scenario "samples /R120 /B10 /KC=KEIS $format $c" "" "$(hd)" 'a:*.TXT' b: /R120 /B10 /KC=KEIS
        WITH_TRACE=1 WITH_LOG=1 scenario "samples traced $format $c" "" "$(hd)" 'a:*.TXT' b: /R80
        scenario "samples /F $format $c" "" /bin/sh -c "printf Y | $(hd) 'a:*.TXT' b: /F" 
        scenario "samples /F1 declined $format $c" "" /bin/sh -c "printf N | $(hd) 'a:*.TXT' b: /F1"
        for code in JEF KEIS EJSE INTERNAL BINARY; do
            for mode in 0 1 2; do
                scenario "samples $code /K$mode $format $c" "" "$(hd)" 'a:*.TXT' b: "/KC=$code" "/K$mode"
            done
        done
        for mix in mixed kanji; do
            export HOSTDISK_A=$src/$mix
            WITH_TRACE=1 WITH_LOG=1 scenario "bench $mix one $format $c" "" "$(hd)" 'a:*.TXT' b:
            scenario "bench $mix one /R256 /B3 $format $c" "" "$(hd)" 'a:*.TXT' b: /R256 /B3
            scenario "bench $mix one /R300 $format $c" "--sector-size 512" "$(hd)" 'a:*.TXT' b: /R300
        done
        export HOSTDISK_A=$src/many
        WITH_LOG=1 scenario "bench many $format $c" "--extension-cylinders 3" "$(hd)" 'a:*.TXT' b:
        scenario "bench many full $format $c" "" "$(hd)" 'a:*.TXT' b:
        scenario "put many $format $c" "--extension-cylinders 3" "$(hi)" put --json '{IMG}' "$src/many"
        scenario "put many full $format $c" "" "$(hi)" put '{IMG}' "$src/many"
        export HOSTDISK_A=$src/odd
        for source in sjis utf-8 auto; do
            HOSTDISK_SOURCE=$source scenario "odd $source $format $c" "" "$(hd)" 'a:*.*' b:
            scenario "put odd $source $format $c" "" "$(hi)" put --json --source-encoding "$source" '{IMG}' "$src/odd"
        done
        scenario "odd binary $format $c" "" "$(hd)" 'a:*.*' b: /KC=BINARY
        export HOSTDISK_A=$src/alias
        scenario "aliases $format $c" "" "$(hd)" 'a:*.*' b:
        scenario "put aliases $format $c" "" "$(hi)" put '{IMG}' "$src/alias"
        # Twice onto one diskette: every name refused the second time.
        scenario "duplicates $format $c" "" /bin/sh -c "$(hd) 'a:*.*' b: ; $(hd) 'a:*.*' b:"
        scenario "put duplicates $format $c" "" /bin/sh -c \
            "$(hi) put '{IMG}' '$src/alias'; $(hi) put --json --skip-existing '{IMG}' '$src/alias'"
        scenario "no match $format $c" "" "$(hd)" 'a:*.XYZ' b:
        scenario "usage $format $c" "" "$(hd)" 'a:*.TXT'
        scenario "bad option $format $c" "" "$(hd)" 'a:*.TXT' b: /R0
        scenario "unnamed codes $format $c" "" env KC=NONE "$(hd)" 'a:*.TXT' b: /KC=XX
        scenario "no diskette $format $c" none "$(hd)" 'a:*.TXT' b:
        scenario "help $format $c" none "$(hd)" --help
        scenario "examples $format $c" none "$(hd)" /H
        # An IMD that would have to be written anew, with a second hard link.
        scenario "hard links $format $c" "" /bin/sh -c \
            "ln -f '{IMG}' '{OUT}'; HOSTDISK_A='$src' $(hd) 'a:*.TXT' b:"
        scenario "put hard links $format $c" "" /bin/sh -c "ln -f '{IMG}' '{OUT}'; $(hi) put '{IMG}' '$src/alias'"
        scenario "put dry run $format $c" "" "$(hi)" put --dry-run '{IMG}' "$src/odd"
        scenario "put format $format $c" "" "$(hi)" put --format --yes '{IMG}' "$src/alias"
        scenario "put stdin $format $c" "" /bin/sh -c "printf 'x\\ny\\n' | $(hi) put --name IN '{IMG}' -"
        scenario "list and extract $format $c" "" /bin/sh -c \
            "HOSTDISK_A='$src' $(hd) 'a:*.TXT' b: >/dev/null 2>&1; $(hi) list '{IMG}'; $(hi) list --json '{IMG}'; $(hi) check '{IMG}'; $(hi) map '{IMG}'; $(hi) extract '{IMG}' STOCK --encoding utf-8; $(hi) extract '{IMG}' MEMO --encoding sjis"
    done
done
unset IMG_FORMAT
echo "compared $compared scenarios: $((compared - differing)) alike, $differing differ"
((differing == 0))
