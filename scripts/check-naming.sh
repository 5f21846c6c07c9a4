#!/usr/bin/env bash
# Runs clang-tidy's identifier-naming check (the rule of docs/conventions.md, set in .clang-tidy)
# over every translation unit of a build's compile database that lives in this repository and
# over the repository's headers they include; fails on any finding or when clang-tidy is
# missing. Only the naming check counts: clang parses a few units that the build's compiler
# takes and clang does not (the standard library's ranges, the compile-fail cases), and
# whether code compiles is the build's to say. FOLDER narrows the units to those below it, for a
# build whose other units another build's check already reads.
# Usage: check-naming.sh BUILD_DIR [JOBS [FOLDER]]     check-naming.sh --units BUILD_DIR
set -euo pipefail

list_only=false
if [ "${1:-}" = "--units" ]; then
  list_only=true
  shift
fi
build=$(cd "$1" && pwd)
jobs=${2:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
folder=${3:+$3/}

[ -f "$build/compile_commands.json" ] || {
  echo "check-naming: $build/compile_commands.json missing (configure with a preset)" >&2
  exit 1
}

# Not checked: sources generated into the build (the docs' compiled blocks) and the README's tour,
# which the docs test compares with the README byte for byte: both are the users' code.
units() {
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | sort -u |
    grep "^$source_dir/$folder" | grep -v "^$build/" | grep -vx "$source_dir/examples/readme_tour.cpp"
}
if $list_only; then
  units
  exit 0
fi

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "check-naming: clang-tidy not found; scripts/install-deps.sh installs it" >&2
  exit 1
fi

mapfile -t files < <(units)
# Headers reached through the build's include roots (links to the sources) count under their place
# in the repository.
findings=$(printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet --header-filter="^$source_dir/" 2>/dev/null |
  grep -E '\[readability-identifier-naming[],]' |
  sed "s#^$build/include-roots/[^/]*/#$source_dir/#" | grep -v "^$build/" | sort -u || true)

if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "check-naming: $(printf '%s\n' "$findings" | wc -l) names break the rule of docs/conventions.md" >&2
  exit 1
fi
echo "check-naming: ${#files[@]} units and the headers they include follow the naming rule"
