#!/usr/bin/env bash
# Static checks of the program's code: clang-tidy with the checked-in
# .clang-tidy, and cppcheck. Both must be clean.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-static
cmake -S . -B "$build" -DMVZ_BUILD_TESTS=ON -DMVZ_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target mvz mvz_pictures >/dev/null

echo "clang-tidy"
if ! run-clang-tidy -p "$build" -quiet "$(pwd)/(src|tools)/" >"$build/clang-tidy.log" 2>&1; then
  grep -E -A3 'warning:|error:' "$build/clang-tidy.log" >&2 || cat "$build/clang-tidy.log" >&2
  echo "clang-tidy found problems" >&2
  exit 1
fi
checked=$(grep -c '^clang-tidy' "$build/clang-tidy.log" || true)
[ "$checked" -gt 0 ] || { echo "clang-tidy checked no file" >&2; exit 1; }
echo "clang-tidy: $checked files clean"

echo "cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 \
  --inline-suppr --quiet -I include -I src src tools
echo "static checks clean"
