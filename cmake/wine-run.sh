#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest: in the session of the wine slot CTest gave the
# test when scripts/test runs several side by side, otherwise in the environment's own session.
# Without a prepared session (prefix, display, persistent wineserver) this still works, only slower.
# shellcheck source=../platform/testing/wine-slot.sh
source "$(dirname "$0")/../platform/testing/wine-slot.sh"
wine_slot_enter "$@" || exit 1
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
program=$(wine_slot_program "$1")
shift
exec wine "$program" "$@"
