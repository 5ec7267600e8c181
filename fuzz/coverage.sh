#!/bin/sh
# Source coverage of the text engine by the fuzz corpora that run.sh left
# behind: replays every corpus and seed input once and prints llvm-cov's
# report for text/. coverage.sh [FUZZ_BUILD_DIR] (default build/fuzz).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-${FUZZ_BUILD_DIR:-$root/build/fuzz}}
cxx=${FUZZ_CXX:-clang++-14}
command -v "$cxx" >/dev/null 2>&1 || cxx=clang++
profdata=llvm-profdata-14
command -v "$profdata" >/dev/null 2>&1 || profdata=llvm-profdata
cov=llvm-cov-14
command -v "$cov" >/dev/null 2>&1 || cov=llvm-cov

flags="-std=c++17 -O1 -g -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping"
includes="-I$root/text -I$root/hosted -I$root/tests/text -I$here"
engine="$root/text/*.cpp $root/hosted/global_memory.cpp $root/hosted/string_type.cpp
        $root/hosted/faults.cpp $root/hosted/fatal.cpp"
mkdir -p "$out/coverage"
objects=""
for target in repair copy; do
    # shellcheck disable=SC2086
    "$cxx" $flags $includes -o "$out/coverage/${target}_cov" "$here/${target}_fuzz.cpp" $engine
    LLVM_PROFILE_FILE="$out/coverage/$target.profraw" "$out/coverage/${target}_cov" -runs=0 \
        "$out/corpus/$target" "$out/seeds/$target" >/dev/null 2>&1
    if [ -z "$objects" ]; then
        objects="$out/coverage/${target}_cov"
    else
        objects="$objects -object $out/coverage/${target}_cov"
    fi
done
"$profdata" merge -o "$out/coverage/text.profdata" "$out/coverage/repair.profraw" \
    "$out/coverage/copy.profraw"
# shellcheck disable=SC2086
"$cov" report $objects -instr-profile="$out/coverage/text.profdata" "$root"/text/*.cpp
