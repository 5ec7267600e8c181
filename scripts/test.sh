#!/usr/bin/env bash
# Runs every test of vorlent: the hosted suites (plain and with sanitizers),
# the text tests under valgrind, a bounded fuzzing run, the Windows build
# checks and the end-to-end tests of vorlent.exe under Wine.
#
# The four stages run side by side, each into its log under build/logs,
# which is shown whole when the stage ends; a summary with each step's time
# closes the run, and it fails when any stage failed. The Windows stage
# (building vorlent.exe, then its tests on several Wine desktops at once)
# takes longest; the hosted stages run at a lower priority beside it, so
# that they take only the time it leaves.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs=${JOBS:-$(nproc)} # JOBS=N to share the machine: compile jobs, and tests at once
half=$(((jobs + 1) / 2)) # each of the two hosted builds
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"

# step NAME COMMAND...: one step of a stage, timed into the stage's log.
step() {
  local name=$1 began=$SECONDS
  shift
  echo "== $name"
  if "$@"; then
    echo "-- $name: passed in $((SECONDS - began)) s"
  else
    echo "-- $name: FAILED in $((SECONDS - began)) s"
    return 1
  fi
}

quiet() { "$@" >/dev/null; }

stage_windows() {
  step "mingw: configure" quiet cmake --preset mingw &&
    step "mingw: build" cmake --build --preset mingw -j "$jobs" &&
    step "mingw: tests (build checks, Wine, soak)" ctest --preset mingw -j "$jobs"
}

stage_hosted() { # PRESET [EXTRA STEP...]
  local preset=$1
  step "$preset: configure" quiet cmake --preset "$preset" &&
    step "$preset: build" cmake --build --preset "$preset" -j "$half" &&
    step "$preset: tests" ctest --preset "$preset" -j "$half"
}

stage_host() {
  stage_hosted host &&
    step "text tests under valgrind memcheck" bash tests/text/valgrind.sh build/host
}

stage_fuzz() {
  step "fuzzing the text engine (${FUZZ_SECONDS:-60} s a target)" \
    bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
}

# Starts a stage in the background, in a process group of its own; when it
# ends, its log is printed whole (one stage at a time) and its result kept
# for the summary. Interrupted, the script ends every stage's processes.
set -m
stages=()
groups=()
trap 'trap - INT TERM; kill -- "${groups[@]/#/-}" 2>/dev/null; exit 130' INT TERM
start_stage() { # NAME NICENESS FUNCTION
  local name=$1 niceness=$2 function=$3
  stages+=("$name")
  (
    set +e
    began=$SECONDS
    if [ "$niceness" -gt 0 ]; then renice -n "$niceness" $BASHPID >/dev/null; fi
    $function >"$logs/$name.log" 2>&1
    status=$?
    echo "$status $((SECONDS - began))" >"$logs/$name.result"
    flock "$logs/.print" bash -c "echo '======== $name'; cat '$logs/$name.log'"
  ) &
  groups+=($!)
}

echo "== running side by side (logs in $logs): windows, host, host-asan, fuzz"
start_stage windows 0 stage_windows
start_stage host 10 stage_host
start_stage host-asan 10 "stage_hosted host-asan"
start_stage fuzz 10 stage_fuzz
wait

echo "======== summary"
failed=0
for name in "${stages[@]}"; do
  read -r status seconds <"$logs/$name.result" || status=1
  [ "$status" -eq 0 ] && result=passed || { result=FAILED; failed=1; }
  printf '%-10s %-6s %4s s\n' "$name" "$result" "${seconds:-?}"
  grep -h '^-- ' "$logs/$name.log" | sed 's/^--/    /'
done
echo "total: $SECONDS s"
exit $failed
