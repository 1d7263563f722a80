#!/bin/sh
# SPDX-License-Identifier: MIT
# The last lines of make test and make asan: one line per kind of test, what ran and what was
# skipped and why, from the JUnit file that ctest wrote (--output-junit):
#
#   tools/test_summary.sh RESULTS.xml
#
# A test is of the first kind whose name pattern it matches; the skip reason is the line that
# GoogleTest prints after "Skipped" (the tool that is missing).
set -eu
results=$1

if [ ! -f "$results" ]; then
    echo "tests: no results (ctest wrote no $results)"
    exit 0
fi

awk '
function unescape(s) {
    gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s)
    gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s)
    return s
}
function kind_of(name,    k) {
    for (k = 1; k < kinds; k++)
        if (name ~ pattern[k]) return k
    return kinds
}
BEGIN {
    # name, test name pattern; the last kind takes every other test.
    kinds = 0
    title[++kinds] = "peer tests (floptool, libdsk)"
    pattern[kinds] = "Floptool|Peers\\."
    title[++kinds] = "man page rendering (groff)"
    pattern[kinds] = "^ManPages\\.RenderWithoutWarnings$"
    title[++kinds] = "zsh completion (zsh -n)"
    pattern[kinds] = "^Completion\\.Zsh"
    title[++kinds] = "unit and program tests"
    pattern[kinds] = ""
}
/<testcase / {
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    name = unescape(name)
    status = $0; sub(/.*status="/, "", status); sub(/".*/, "", status)
    reason = ""; want_reason = 0
    next
}
want_reason { reason = unescape($0); sub(/: skipped$/, "", reason); want_reason = 0 }
/: Skipped$/ { want_reason = 1 }
/<\/testcase>/ {
    k = kind_of(name)
    if (status == "run") passed[k]++
    else if (status == "fail") failed[k]++
    else if (status == "notrun" && reason != "") {
        skipped[k]++
        if (index(reasons[k], reason) == 0) reasons[k] = reasons[k] (reasons[k] == "" ? "" : "; ") reason
    } else other[k]++
}
END {
    for (k = 1; k <= kinds; k++) {
        line = ""
        if (passed[k]) line = passed[k] " passed"
        if (failed[k]) line = line (line == "" ? "" : ", ") failed[k] " FAILED"
        if (other[k]) line = line (line == "" ? "" : ", ") other[k] " not run"
        if (skipped[k]) {
            if (line == "") line = "skipped: " reasons[k]
            else line = line ", " skipped[k] " skipped (" reasons[k] ")"
        }
        if (line != "") print title[k] ": " line
    }
}
' "$results"
echo "drills (power loss, failing host calls, SIGKILL): not run by make test; make drills runs them, about four minutes"
