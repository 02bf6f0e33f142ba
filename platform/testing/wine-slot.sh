#!/usr/bin/env bash
# Puts one Windows test into the Wine session of the slot CTest gave it.
#
# scripts/test starts one private session per slot (scripts/lib/wine-slots.sh: display, prefix,
# persistent wineserver, and a bin folder of its own whose entries link to the build's) and runs
# ctest with a resource spec of that many "wine" slots; every Windows test asks for one
# (RESOURCE_GROUPS wine:1), and CTest names it in CTEST_RESOURCE_GROUP_0_WINE ("id:3,slots:1").
# A test so has its display, desktop, clipboard, registry and program folder to itself while it
# runs, whatever the other slots run beside it.
#
# Without SCRIBORA_WINE_SLOTS (one session started by hand, ctest run without slots) the
# environment is taken as it stands.
#
#   source wine-slot.sh; wine_slot_enter "$@" || exit 1  from the emulator scripts
#   wine-slot.sh COMMAND ARGS...                       runs a command (an end-to-end script) in it

wine_slot_enter() {
  [ -n "${SCRIBORA_WINE_SLOTS:-}" ] || return 0
  local spec=${CTEST_RESOURCE_GROUP_0_WINE:-}
  if [ -z "$spec" ]; then
    echo "wine-slot: ctest gave this test no wine slot: declare it with RESOURCE_GROUPS wine:1" >&2
    return 1
  fi
  local id=${spec#id:}
  id=${id%%,*}
  local env="$SCRIBORA_WINE_SLOTS/slot-$id/env"
  if [ ! -f "$env" ]; then
    echo "wine-slot: no session was started for slot $id ($env)" >&2
    return 1
  fi
  # shellcheck source=/dev/null
  source "$env"
  # What ran in this session before a test that failed only beside others: the slot's runs.
  printf '%(%T)T %s\n' -1 "$*" >> "$SCRIBORA_WINE_SLOTS/slot-$id/runs.log"
}

# The path to run for a program of the build: its link in the slot's own bin folder, so that what
# it writes beside itself (debug logs, its own profile) stays in the slot.
wine_slot_program() {
  local path=$1
  if [ -n "${SCRIBORA_WINE_SLOT_BUILD_BIN:-}" ] && [[ $path == "$SCRIBORA_WINE_SLOT_BUILD_BIN"/* ]]; then
    path="$SCRIBORA_BUILD_BIN/${path#"$SCRIBORA_WINE_SLOT_BUILD_BIN"/}"
  fi
  printf '%s\n' "$path"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  wine_slot_enter "$@" || exit 1
  exec "$@"
fi
