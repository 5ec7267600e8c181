#!/bin/sh
# Builds the libFuzzer targets of the text engine and runs each for a bounded
# time (default 60 s; run.sh SECONDS, or FUZZ_SECONDS). Both run at once;
# inputs are kept to 1024 bytes (512 units), well past the 16-unit blocks.
# Exits non-zero when a target finds a fault or fails to build.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-${FUZZ_SECONDS:-60}}
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
cxx=${FUZZ_CXX:-clang++-14}
command -v "$cxx" >/dev/null 2>&1 || cxx=clang++

mkdir -p "$out/artifacts"
flags="-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"
includes="-I$root/text -I$root/hosted -I$root/tests/text -I$here"
engine="$root/text/*.cpp $root/hosted/global_memory.cpp $root/hosted/string_type.cpp
        $root/hosted/faults.cpp $root/hosted/fatal.cpp"
for target in repair copy; do
    # shellcheck disable=SC2086
    "$cxx" $flags $includes -o "$out/${target}_fuzz" "$here/${target}_fuzz.cpp" $engine
done

python3 "$here/make_corpus.py" "$out/seeds"
status=0
for target in repair copy; do
    mkdir -p "$out/corpus/$target"
    "$out/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -max_len=1024 \
        -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/${target}-" \
        "$out/corpus/$target" "$out/seeds/$target" >"$out/$target.log" 2>&1 &
    eval "pid_$target=\$!"
done
for target in repair copy; do
    eval "pid=\$pid_$target"
    if wait "$pid"; then
        result=clean
    else
        result=FOUND
        status=1
    fi
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$target.log" | tail -1 || true)
    execs=$(grep -E '^stat::number_of_executed_units' "$out/$target.log" | awk '{print $2}' || true)
    echo "${target}_fuzz: $result; executions ${execs:-?}; $done_line"
    if [ "$result" = FOUND ]; then
        grep -E 'repair_fuzz:|copy_fuzz:|ERROR|SUMMARY|Test unit written' "$out/$target.log" || true
    fi
done
exit $status
