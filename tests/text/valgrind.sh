#!/bin/sh
# Runs the text tests under valgrind memcheck; fails on any memory error or
# leak. valgrind.sh [BUILD_DIR] (default build/host). The death tests re-run
# the program in a child, which is left outside valgrind.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/host}
exec valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --track-origins=yes --quiet "$build/tests/text_tests" --gtest_brief=1
