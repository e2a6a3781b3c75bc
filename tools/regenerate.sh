#!/usr/bin/env bash
# Rewrites every generated file of the tree from its inputs in the repository
# (tools/README.md lists which generator writes what from what).  On a clean
# checkout it changes nothing: whatever `git status` shows afterwards is a
# generated file that disagrees with its generator.
#
#   bash tools/regenerate.sh [--check] [--build DIR | --built-only DIR]
#
#   --check        afterwards, fail and name the files the generators changed
#                  (compared with the tree as it was before, so a working
#                  copy with edits of its own can be checked too)
#   --build DIR    also run the generators that read a built program (the
#                  state tools of DIR, a configured and built test build)
#   --built-only DIR   run only those
#
# The generators need Debian's python3 with python3-mpmath, python3-numpy and
# python3-sympy (tools/install-deps.sh installs them); python3-pil lets the
# GIF fixtures be checked against an independent decoder.  PYTHON overrides
# the interpreter.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
build=""
sources=1
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --build) build=${2:?--build needs a build folder}; shift ;;
    --built-only) build=${2:?--built-only needs a build folder}; sources=0; shift ;;
    *) echo "usage: $0 [--check] [--build DIR | --built-only DIR]" >&2; exit 2 ;;
  esac
  shift
done

# Debian's interpreter carries the Debian modules; another python3 on PATH
# (a version manager's) may lack them or hold other versions of them.
if [ -z "${PYTHON:-}" ]; then
  if [ -x /usr/bin/python3 ]; then PYTHON=/usr/bin/python3; else PYTHON=python3; fi
fi
"$PYTHON" -c 'import mpmath, numpy, sympy' 2>/dev/null || {
  echo "regenerate.sh: $PYTHON lacks mpmath, numpy or sympy (bash tools/install-deps.sh test)" >&2
  exit 1
}

if [ "$check" = 1 ]; then
  # The tree before: its tracked files as they are now (edits included) and
  # its untracked files.
  before=$(git -c user.name=regenerate -c user.email=regenerate@localhost stash create)
  before=${before:-HEAD}
  untracked_before=$(git ls-files --others --exclude-standard)
fi

run() {
  local start=$SECONDS
  echo "== $*"
  "$PYTHON" "$@"
  local took=$((SECONDS - start))
  [ "$took" -lt 5 ] || echo "   ($took s)"
}

if [ "$sources" = 1 ]; then
  # The command table first: the menus, the catalogue, the equation editor's
  # tables and the skins' key labels read its names from
  # engine/core/command_table_data.inc.
  run tools/gen_command_table.py tools/commands.tsv engine/core
  #   engine/core/command_numbers.h, command_table_data.inc,
  #   command_alias_data.inc, command_handlers.h, command_handlers.cpp

  # engine tables and resources
  run tools/gen_menu_table.py          # engine/display/menus_data.inc
  run tools/gen_catalog_lists.py       # engine/display/catalog_lists.inc
  run tools/gen_eqn_editor_tables.py   # engine/equations/eqn_editor_tables.inc
  run tools/gen_fonts.py               # engine/display/font_large.cpp, font_small.cpp
  run tools/gen_skins.py               # shell/resources/*.gif, *.layout, builtin_skins.txt
  run tools/gen_sounds.py              # shell/resources/tone0-9.wav, squeak.wav
  run tools/make_icon.py               # shell/desktop/vornak.svg, vornak-48/128.png

  # fixtures
  run tools/gen_raw_fixtures.py        # tests/data/raw/
  run tools/gen_state_fixtures.py      # tests/data/state/, fuzz seeds
  run tools/gen_gif_fixtures.py        # tests/data/gif/, fuzz seeds

  # reference tables of the tests
  run tools/gen_arith_kinds.py
  run tools/gen_base_cases.py
  run tools/gen_date_cases.py
  run tools/gen_counter_hms_reference.py
  run tools/gen_amort_reference.py
  run tools/gen_finance_reference.py
  run tools/gen_stat_reference.py
  run tools/gen_real_format_table.py
  run tools/gen_real_reference.py
  run tools/gen_unit_reference.py      # from the recorded answers of `units`
  run tools/gen_linalg_reference.py
  run tools/gen_integ_references.py
  run tools/gen_eqn_calls_references.py
  run tools/gen_eqn_solve_integ_references.py
  run tools/gen_eqn_builtin_table.py
  run tools/gen_eqn_eval_table.py
  run tools/gen_isolation_cases.py
  run tools/gen_function_tables.py
  run tools/gen_angle_complex_tables.py

  # A table pasted into a test: the generator prints it, the test must hold
  # it as printed.
  echo "== tools/gen_simq_reference.py (pasted into tests/matrix/test_simq.cpp)"
  "$PYTHON" tools/gen_simq_reference.py | "$PYTHON" -c '
import sys
table = sys.stdin.read()
if table not in open("tests/matrix/test_simq.cpp", encoding="utf-8").read():
    sys.exit("regenerate.sh: tests/matrix/test_simq.cpp does not hold the table "
             "tools/gen_simq_reference.py prints:\n" + table)'
fi

if [ -n "$build" ]; then
  # the dumps of the state tools, as the other build reads them
  run tools/gen_crossread_expected.py "$build/state_tool_decimal" "$build/state_tool_binary"
fi

if [ "$check" = 1 ]; then
  changed=$(git diff --name-only "$before" --)
  untracked_after=$(git ls-files --others --exclude-standard)
  added=$(comm -13 <(echo "$untracked_before" | sort) <(echo "$untracked_after" | sort))
  if [ -n "$changed$added" ]; then
    echo "regenerate.sh: the generators wrote other files than the checked-in ones:" >&2
    [ -z "$changed" ] || echo "$changed" | sed 's/^/  changed: /' >&2
    [ -z "$added" ] || echo "$added" | sed 's/^/  new:     /' >&2
    echo "Commit what the generators write, or mend the generator or its input." >&2
    git diff --stat "$before" -- >&2
    exit 1
  fi
  echo "regenerate.sh: every generated file agrees with its generator"
fi
