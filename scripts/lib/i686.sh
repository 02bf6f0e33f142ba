# shellcheck shell=bash disable=SC2154
# Sourced by scripts/test. Builds the windows-i686 preset whole, warnings as errors, and checks the
# export tables of its libraries. The 32-bit programs are not run: that needs a 32-bit Wine, which
# these machines do not set up.
#   run_windows_i686       uses B (build root), jobs and root of the caller; adds a line to summary

run_windows_i686() {
  local build="$B/windows-i686" log="$B/windows-i686-build.log"
  if ! cmake --preset windows-i686 -B "$build" -DSCRIBORA_WERROR=ON >"$log" 2>&1 ||
    ! cmake --build "$build" -j "$jobs" >>"$log" 2>&1; then
    # The build runs beside other parts of the test command: show its failure, not its progress.
    if grep -q -E 'error|FAILED' "$log"; then
      grep -E -B2 -A8 'error|FAILED' "$log" | head -n 80
    else
      tail -n 40 "$log"
    fi
    summary+=("windows-i686: build FAILED (see $log)")
    return 1
  fi
  if ! "$root/scripts/check-exports" "$build/bin" i686; then
    summary+=("windows-i686: built, exports FAILED")
    return 1
  fi
  summary+=("windows-i686: built, exports checked")
}
