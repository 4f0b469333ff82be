#!/usr/bin/env bash
# No program of the build destroys a thread_local object when a thread ends. With this toolchain
# (MinGW-w64's posix GCC and winpthreads) such objects live in the emulated TLS, whose clean-up
# frees their storage before libstdc++ runs their destructors: every thread that ends then runs
# destructors on freed memory, which faults whenever the freed page is no longer mapped. A program
# has such an object exactly when it calls __cxa_thread_atexit, which registers those destructors.
#
#   no_thread_exit_destructors.sh <nm> <build-dir>
set -u
nm=$1
build_dir=$2
checked=0
failures=0
while IFS= read -r -d '' program; do
    checked=$((checked + 1))
    if "$nm" "$program" 2>/dev/null | grep -q '__cxa_thread_atexit'; then
        echo "FAILED: $program has a thread_local object with a destructor (it calls __cxa_thread_atexit)"
        failures=$((failures + 1))
    fi
done < <(find "$build_dir" -path "$build_dir/wineprefix*" -prune -o -name '*.exe' -type f -print0)
echo "$checked programs checked, $failures with thread_local destructors"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
