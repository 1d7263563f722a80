#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a tracked C++ file is not in the house style (.clang-format), when it includes a
# header by a relative path ("../convert/convert_record.h"), which would reach past the include
# roots that keep each layer to the layers below it, or when its first line is not the licence
# line; names the files.
# make format rewrites the style, not the includes.
cd "$(dirname "$0")/.." || exit 1
command -v clang-format >/dev/null 2>&1 || { echo "format check: clang-format is missing" >&2; exit 1; }
status=0
bad=$(git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
    echo "not in the house style (make format fixes them):" >&2
    echo "$bad" >&2
    status=1
fi
relative=$(git ls-files '*.cpp' '*.h' | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(\.|[^"]*/\.\.?/)' /dev/null)
if [ -n "$relative" ]; then
    echo "included by a relative path (name the header from its layer: \"convert/...\"):" >&2
    echo "$relative" >&2
    status=1
fi
unlicensed=$(git ls-files '*.cpp' '*.h' '*.c' | while read -r f; do
    [ "$(head -n 1 "$f")" = "// SPDX-License-Identifier: MIT" ] || echo "$f"
done)
if [ -n "$unlicensed" ]; then
    echo "without the licence line \"// SPDX-License-Identifier: MIT\" at the top:" >&2
    echo "$unlicensed" >&2
    status=1
fi
exit $status
