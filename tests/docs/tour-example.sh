#!/bin/sh
# examples/readme_tour.cpp is the README's tour put together in order, and the tests run it: it
# must be the very program that the README's blocks make (opening comments and blank lines
# aside), or the README would show one program and the tests run another.
set -u
readme=$1 example=$2 extractor=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
awk -v OUT="$work" -f "$extractor" "$readme" || exit 1
tour=$(grep -l '^int main' $(grep -l '^class TTask' "$work"/*.cpp) 2>/dev/null | head -n 1)
[ -n "$tour" ] || { echo "no block of $readme ends the tour with main()"; exit 1; }
program() { awk 'started || !/^\/\// { started = 1; print }' "$1" | grep -v -e '^#line ' -e '^$'; }
program "$tour" > "$work/readme"
program "$example" > "$work/example"
diff -u "$work/readme" "$work/example" || { echo "$example is not the README's tour"; exit 1; }
