#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a bash completion script offers for a command line, as a person pressing TAB would see
# the word at the end of the line completed:
#
#   bash tests/support/complete.bash SCRIPT LINE
#
# The script is sourced; LINE is split into COMP_WORDS as bash splits it (blanks between words,
# ':' and '=' words of their own, nothing split inside quotes), the cursor at its end. Each
# entry of COMPREPLY is printed on its own line behind the part of the word that bash keeps
# (up to its last ':' or '=', or its opening quote), so "hostdisk a:me" prints "a:memo.txt".
set -u
script=$1
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
COMP_WORDS=()
word= quote= kept= have_word=
for ((i = 0; i < ${#COMP_LINE}; i++)); do
    c=${COMP_LINE:i:1}
    if [[ -n $quote ]]; then
        word+=$c
        [[ $c == "$quote" ]] && quote=
        continue
    fi
    case $c in
    ' ')
        [[ -n $have_word ]] && COMP_WORDS+=("$word")
        word= have_word= kept=
        ;;
    ':' | '=')
        [[ -n $have_word ]] && COMP_WORDS+=("$word")
        COMP_WORDS+=("$c")
        kept+=$word$c
        word= have_word=
        ;;
    *)
        [[ $c == [\"\'] ]] && quote=$c
        word+=$c have_word=yes
        ;;
    esac
done
if [[ -n $have_word ]]; then
    COMP_WORDS+=("$word")
elif [[ $COMP_LINE == *' ' || -z $COMP_LINE ]]; then
    COMP_WORDS+=("")
fi
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
# Inside quotes, bash replaces what follows the opening quote.
[[ $word == [\"\']* ]] && kept+=${word:0:1}

source "$script"
function=$(complete -p "${COMP_WORDS[0]##*/}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || function=$(complete -p | sed -n '1s/.*-F \([^ ]*\) .*/\1/p')
COMPREPLY=()
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
for reply in "${COMPREPLY[@]}"; do
    printf '%s%s\n' "$kept" "$reply"
done
