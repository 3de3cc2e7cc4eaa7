#!/usr/bin/env bash
# A layout literal is checked when the program is compiled: each case below
# is compiled on its own and must build, or be refused, as its first word
# says. Usage: layouts_checked.sh COMPILER SOURCE_DIR
set -uo pipefail
compiler=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
while IFS='|' read -r expected call; do
  [ -z "$expected" ] && continue
  printf '#include <string>\n#include "format/layout.hpp"\nusing namespace velmar::console;\nvoid f(RecordSink& s) { %s; }\n' \
    "$call" >"$work/case.cpp"
  if "$compiler" -std=c++20 -I"$src/src" -fsyntax-only "$work/case.cpp" 2>"$work/errors"; then got=builds; else got=refused; fi
  if [ "$got" != "$expected" ]; then
    echo "expected $expected, $got: $call"
    [ "$got" = refused ] && head -5 "$work/errors"
    failed=1
  fi
done <<'CASES'
builds|write(s, "/, 'Time span', I6, ' to', 2I6, ' years', F7.2, 1X, A, $", 1, 2, 3, 4.5f, std::string("x"))
builds|write(s, "I5, F6.2", 1, 2)
builds|write(s, "A, A", "text", 'c')
builds|write(s, "(10I7)", 1, 2, 3)
builds|write(s, "/, 'Ranked', /, (8(I4, I5))", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18)
builds|write(s, "'It''s', 70(' '), T20, 'x'")
builds|write_list(s, "(6(I5, F7.0))", std::span<const Item>())
refused|write(s, "I, F6.2", 1, 2.0)
refused|write(s, "F6, I5", 1.0, 2)
refused|write(s, "'abc, I5", 1)
refused|write(s, "I5, F6.2)", 1, 2.0)
refused|write(s, "(I5, F6.2", 1, 2.0)
refused|write(s, "Q5", 1)
refused|write(s, "T, I5", 1)
refused|write(s, "3", 1)
refused|write(s, "I5", std::string("x"))
refused|write(s, "F7.2", "1.5")
refused|write(s, "A", 3)
refused|write(s, "I5, A", 3, 4.0)
refused|write(s, "2I5", 1)
refused|write(s, "'Span', I6, ' to', I6", 1)
refused|write(s, "I5", 1, 2)
refused|write_list(s, "(6(I5, F7.0)", std::span<const Item>())
refused|std::string l = "I5"; write(s, l, 1)
CASES
exit $failed
