#!/bin/sh
# Fails when a tracked C++ file is not in the house style (.clang-format); names the files.
# make format rewrites them.
cd "$(dirname "$0")/.." || exit 1
command -v clang-format >/dev/null 2>&1 || { echo "format check: clang-format is missing" >&2; exit 1; }
bad=$(git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
[ -z "$bad" ] && exit 0
echo "not in the house style (make format fixes them):" >&2
echo "$bad" >&2
exit 1
