# Sourced by scripts/test and scripts/run. Starts what a Windows program of the suite needs under
# Wine, and stops exactly what it started:
#   wine_session_start PREFIX_DIR [use-existing-display] [keep-prefix]
#   wine_session_stop
# A private Xvfb display (1280x1024x24) unless asked to use $DISPLAY, a fresh WINEPREFIX with the
# Windows 10 version, a virtual desktop of the screen's size (so low-level hooks see every input
# as on Windows), the fonts the suite names mapped to free fonts, and one persistent wineserver.
# A program that faults leaves its backtrace on its error output and ends: no crash dialog waits
# for a click that no test gives (the test would hang until its time-out).

SCREEN_W=${SCRIBORA_SCREEN_W:-1280}
SCREEN_H=${SCRIBORA_SCREEN_H:-1024}
_ws_xvfb_pid=""

wine_session_start() {
  local prefix=$1 use_display=${2:-} keep_prefix=${3:-}
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  export WINEPREFIX=$prefix

  if [ -z "$use_display" ] || [ -z "${DISPLAY:-}" ]; then
    # Xvfb takes the first free display number itself and writes it once it listens: its lock
    # files make the choice atomic, so sessions started side by side never share a display.
    local numfile n="" i
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -ac 3>"$numfile" >/dev/null 2>&1 &
    _ws_xvfb_pid=$!
    for i in $(seq 1 300); do
      n=$(head -n1 "$numfile")
      [ -n "$n" ] && break
      kill -0 "$_ws_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$numfile"
    [ -n "$n" ] || { echo "wine-session: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$n"
  fi

  if [ -n "$keep_prefix" ] && [ -f "$prefix/.scribora-ready" ]; then
    # The host copies its installed profile and settings into Documents\Scribora only when they
    # are missing there: copies from an older build would outlive a change of the installed ones.
    rm -f "$prefix"/drive_c/users/*/Documents/Scribora/ScriboraClassic.brd \
          "$prefix"/drive_c/users/*/Documents/Scribora/ScriboraCfg.ini
    wineserver -p
    # Start the desktop's own processes now, away from the caller's output: a program that starts
    # them would hand them its output pipe and keep whoever reads it waiting.
    wine cmd /c exit >/dev/null 2>&1 || true
    return 0
  fi
  rm -rf "$prefix"
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Wine links the user's Documents, Desktop and the like to $HOME; a test prefix keeps its own
  # folders so that runs never share (or leave behind) a user's Scribora folder.
  local link
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link"
      mkdir -p "$link"
    fi
  done

  local fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  local f
  for f in marlett.ttf tahoma.ttf tahomabd.ttf wingding.ttf webdings.ttf symbol.ttf; do
    [ -f "/usr/share/wine/fonts/$f" ] && cp "/usr/share/wine/fonts/$f" "$fonts/"
  done
  for f in /usr/share/fonts/truetype/nanum/NanumGothic.ttf /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf; do
    [ -f "$f" ] && cp "$f" "$fonts/"
  done

  local reg="$prefix/scribora-setup.reg"
  cat > "$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine]
"Version"="win10"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="${SCREEN_W}x${SCREEN_H}"

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Arial"="Liberation Sans"
"Arial Black"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"
"Verdana"="DejaVu Sans"
"Segoe UI"="Liberation Sans"
"Wingdings 2"="Wingdings"
"Wingdings 3"="Wingdings"
"Gulim"="NanumGothic"
"Dotum"="NanumGothic"
"Malgun Gothic"="NanumGothic"

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"ScreenSaveActive"="0"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  wineserver -w
  # One persistent server: each later program start costs well under a second.
  wineserver -p
  # Bring the virtual desktop up now, so the first test does not pay for it.
  wine cmd /c exit >/dev/null 2>&1 || true
  touch "$prefix/.scribora-ready"
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "$_ws_xvfb_pid" ]; then
    kill "$_ws_xvfb_pid" >/dev/null 2>&1 || true
    wait "$_ws_xvfb_pid" 2>/dev/null || true
    _ws_xvfb_pid=""
  fi
}
