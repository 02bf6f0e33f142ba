#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest. scripts/test prepares the prefix, the display
# and a persistent wineserver; without them this still works, only slower.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
