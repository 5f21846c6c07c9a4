#!/usr/bin/env bash
# Runs clang-tidy's identifier-naming check (the rule in .clang-tidy) over every translation unit
# of a build's compile database that lives in this repository, and over the repository's headers
# they include; fails on any finding or when clang-tidy is missing.
# Usage: check-naming.sh BUILD_DIR [JOBS]
set -euo pipefail

build=$(cd "$1" && pwd)
jobs=${2:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "check-naming: clang-tidy not found; scripts/install-deps.sh installs it" >&2
  exit 1
fi
[ -f "$build/compile_commands.json" ] || {
  echo "check-naming: $build/compile_commands.json missing (configure with a preset)" >&2
  exit 1
}

# Sources generated into the build (the docs' compiled blocks) are the users' code, not ours.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$source_dir" "$build" <<'PY'
import json, os, sys
entries, source, build = json.load(open(sys.argv[1])), sys.argv[2] + "/", sys.argv[3] + "/"
files = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in entries}
print("\n".join(sorted(f for f in files if f.startswith(source) and not f.startswith(build))))
PY
)

out=$(printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet \
    --header-filter="^$source_dir/" 2>/dev/null |
  grep -E '^[^ ].*: (warning|error): ' | grep -v "^$build/" | sort -u || true)

if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "check-naming: $(printf '%s\n' "$out" | wc -l) names break the rule in docs/conventions.md" >&2
  exit 1
fi
echo "check-naming: ${#units[@]} units, no finding"
