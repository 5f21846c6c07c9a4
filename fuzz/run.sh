#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, each for SECONDS on one core, FUZZ_JOBS of them at a
# time (the number of cores by default).
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]      (targets by name, e.g. quorvel_list)
#
# Each target grows a working corpus in BUILD_DIR/fuzz-runs/corpus/<target>, which starts from
# fuzz/seeds/<target>/, from the fixtures that fuzz/<target>.seeds names (globs below
# tests/fixtures/) and from tests/fixtures/regress/<target>/, the inputs of past findings. A
# crash, a sanitizer report, a leak, an input that runs longer than FUZZ_TIMEOUT seconds, a single
# allocation above FUZZ_MALLOC_MB or a resident size above FUZZ_RSS_MB fails the run; the input
# is kept in BUILD_DIR/fuzz-runs/artifacts/. The summary gives the executions per target.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2

timeout=${FUZZ_TIMEOUT:-2}
rss_mb=${FUZZ_RSS_MB:-1024}
malloc_mb=${FUZZ_MALLOC_MB:-64}
niceness=${FUZZ_NICE:-10}
jobs_max=${FUZZ_JOBS:-$(nproc)}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

runs=$build/fuzz-runs
mkdir -p "$runs/artifacts" "$runs/logs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  corpus=$runs/corpus/$t
  mkdir -p "$corpus"
  [ -d "$root/fuzz/seeds/$t" ] && cp -n "$root/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  if [ -f "$root/fuzz/$t.seeds" ]; then
    while read -r pattern; do
      [ -z "$pattern" ] || [ "${pattern#\#}" != "$pattern" ] && continue
      for f in "$root"/tests/fixtures/$pattern; do [ -f "$f" ] && cp -n "$f" "$corpus"/; done
    done <"$root/fuzz/$t.seeds"
  fi
  extra=()
  [ -d "$root/tests/fixtures/regress/$t" ] && extra+=("$root/tests/fixtures/regress/$t")
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict+=("-dict=$root/fuzz/$t.dict")
  rm -f "$runs/logs/$t.status"
  (
    status=0
    nice -n "$niceness" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" \
      -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" -print_final_stats=1 \
      -artifact_prefix="$runs/artifacts/$t-" "${dict[@]}" "$corpus" "${extra[@]}" \
      >"$runs/logs/$t.log" 2>&1 || status=$?
    echo "$status" >"$runs/logs/$t.status"
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  status=ok
  [ "$(cat "$runs/logs/$t.status" 2>/dev/null)" = 0 ] || { status=FAILED; failed=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/logs/$t.log" | tail -1)
  printf '%-24s %-7s %12s executions  (log: %s)\n' "$t" "$status" "${execs:-?}" "$runs/logs/$t.log"
  if [ $status = FAILED ]; then tail -n 40 "$runs/logs/$t.log"; fi
done
exit $failed
