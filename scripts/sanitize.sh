#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into a second build folder
# (build-sanitize/, or $ORVANE_SANITIZE_BUILD_DIR), then runs every test once through ctest and every
# test program whole once (all its tests in one process), both in a loopback-only network
# namespace. Exits non-zero on any failed test and on any sanitizer report. Takes long: it is not
# part of CI, it is run before a change is called done.
#
# Unlike the other scripts' builds it compiles each source file as its own unit, as a plain
# `cmake -S . -B out -G Ninja` build does (the batches of scripts/build.sh would hide a file that
# uses a type without including its header), and it then checks that every header compiles on its
# own (cmake/check-sources-alone.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${ORVANE_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Units have a precompiled header in front; ccache caches them only with these two.
export CCACHE_SLOPPINESS=pch_defines,time_macros
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DORVANE_UNITY_BUILD=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
/usr/bin/python3 "$root/cmake/check-sources-alone.py" "$build" "$jobs"

# A report ends the program with a failure; leaks are looked for at exit, except those the
# suppressions file lists (what the system libraries keep for the life of the process).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-leaks.supp:print_suppressions=0"

status=0
cd "$build"
echo "== ctest, um teste por processo"
bash "$root/scripts/loopback-only.sh" ctest --output-on-failure --parallel "$jobs" --timeout 1800 \
    --output-log "$build/sanitize-ctest.log" || status=1
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$build/sanitize-ctest.log"; then
    echo "Relatório do sanitizador em $build/sanitize-ctest.log"
    status=1
fi
echo "== cada programa de teste inteiro"
bash "$root/scripts/loopback-only.sh" /usr/bin/python3 "$root/scripts/run-test-programs.py" "$build" \
    --log "$build/sanitize-programs.log" || status=1

if [ "$status" -ne 0 ]; then
    echo "sanitize: FALHOU"
else
    echo "sanitize: tudo limpo"
fi
exit "$status"
