#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own, made for this run and removed
# after it (for tests of what a program leaves in the registry): the program's first run on a
# machine where nothing was registered before.
set -u
# The display (and the program's own bin folder) of the wine slot CTest gave the test.
# shellcheck source=../platform/testing/wine-slot.sh
source "$(dirname "$0")/../platform/testing/wine-slot.sh"
wine_slot_enter "$@" || exit 1
program=$(wine_slot_program "$1")
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
prefix=$(mktemp -d "${TMPDIR:-/tmp}/scribora-fresh-prefix.XXXXXX")
export WINEPREFIX=$prefix
cleanup() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$prefix"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
wine "$program" "$@"
