# Sourced by scripts/test. Private Wine sessions side by side, one per CTest "wine" slot, so that
# `ctest -j N` runs N Windows tests at once, each in a session of its own
# (platform/testing/wine-slot.sh puts a test into the slot CTest gave it):
#   wine_slots_start DIR COUNT       starts COUNT sessions at once in DIR/slot-<n>; writes
#                                    DIR/resources.json, the resource spec for ctest
#   wine_slots_bin DIR BUILD_BIN     gives each slot its own bin folder and output folder
#   wine_slots_stop DIR              stops exactly what wine_slots_start started
# A slot's session is what scripts/lib/wine-session.sh makes: its own Xvfb display, prefix,
# virtual desktop and persistent wineserver. Displays, desktops, clipboards, hooks and registries
# therefore never meet; the build's bin folder is the one thing the programs would share (the host
# writes its debug log and its own profile beside itself), hence a bin folder per slot: the same
# folders, its files links to the build's.

_wine_slots_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wine_slots_start() {
  local dir=$1 count=$2 i slot rc=0
  local pids=()
  mkdir -p "$dir"
  for ((i = 0; i < count; i++)); do
    slot="$dir/slot-$i"
    mkdir -p "$slot"
    rm -f "$slot/session.env" "$slot/xvfb.pid" "$slot/env"
    # Each session starts in a shell of its own (the session script keeps its state in globals);
    # its output goes to a file, so the servers it leaves running hold no pipe of the caller's.
    (
      # shellcheck source=wine-session.sh
      source "$_wine_slots_lib/wine-session.sh"
      wine_session_start "$slot/prefix" || exit 1
      echo "$_ws_xvfb_pid" > "$slot/xvfb.pid"
      printf 'export DISPLAY=%q WINEPREFIX=%q WINEDEBUG=-all WINEDLLOVERRIDES=%q\n' \
        "$DISPLAY" "$WINEPREFIX" "$WINEDLLOVERRIDES" > "$slot/session.env"
    ) > "$slot/start.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "wine-slots: session $i did not start:" >&2
      cat "$dir/slot-$i/start.log" >&2
      rc=1
    fi
  done
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"wine": ['
    for ((i = 0; i < count; i++)); do
      printf '%s{"id": "%d", "slots": 1}' "$( ((i)) && echo ', ')" "$i"
    done
    printf ']}]}\n'
  } > "$dir/resources.json"
  return $rc
}

wine_slots_bin() {
  local dir=$1 build_bin=$2 slot
  for slot in "$dir"/slot-*; do
    [ -f "$slot/session.env" ] || continue
    # Anew each run: the build's entries as they are now, nothing a former run left.
    rm -rf "$slot/bin" "$slot/e2e-output" "$slot/runs.log"
    mkdir -p "$slot/e2e-output"
    # Folders of its own, files linked: what a program writes or removes beside itself (or in a
    # folder beside it) stays in the slot.
    cp -as "$build_bin" "$slot/bin" || return 1
    {
      cat "$slot/session.env"
      printf 'export SCRIBORA_BUILD_BIN=%q SCRIBORA_E2E_OUT=%q SCRIBORA_WINE_SLOT_BUILD_BIN=%q\n' \
        "$slot/bin" "$slot/e2e-output" "$build_bin"
    } > "$slot/env"
  done
}

wine_slots_stop() {
  local dir=$1 slot pid
  for slot in "$dir"/slot-*; do
    [ -d "$slot" ] || continue
    if [ -d "$slot/prefix" ]; then
      WINEPREFIX="$slot/prefix" wineserver -k >/dev/null 2>&1 || true
    fi
    pid=$(cat "$slot/xvfb.pid" 2>/dev/null)
    # Only the Xvfb this slot started, even if its number was given to another process since.
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$slot/xvfb.pid" "$slot/env" "$slot/session.env"
  done
  for slot in "$dir"/slot-*; do
    [ -d "$slot/prefix" ] && WINEPREFIX="$slot/prefix" wineserver -w >/dev/null 2>&1
  done
  return 0
}
