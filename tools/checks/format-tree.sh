#!/bin/sh
# Formats every C++ file of the repository in place by the root's .clang-format (clang-format 14).
# --check changes nothing: it names each file that differs and fails when there is one.
# --root DIR works on another tree (default: the tree holding this script). Only files git tracks are taken,
# so build folders and anything untracked stay out.
set -eu
mode=format
root=$(cd "$(dirname "$0")/../.." && pwd)
while [ $# -gt 0 ]; do
    case "$1" in
    --check) mode=check ;;
    --root) root=$2; shift ;;
    *) echo "usage: $0 [--check] [--root DIR]" >&2; exit 2 ;;
    esac
    shift
done
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "format-tree: $formatter not found" >&2
    exit 2
fi
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
list() { git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.c' '*.cc' '*.mm' '*.inl'; }
if [ "$mode" = format ]; then
    list | xargs -0 -r -n 64 -P "$jobs" "$formatter" -i --style=file
    exit 0
fi
differing=$(list | xargs -0 -r -n 1 -P "$jobs" sh -c \
    '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$formatter" | sort)
if [ -n "$differing" ]; then
    echo "$differing" | sed 's/$/: differs from .clang-format/'
    echo "format-tree: $(echo "$differing" | wc -l) file(s) differ; run tools/checks/format-tree.sh" >&2
    exit 1
fi
echo "format-tree: every C++ file follows .clang-format"
