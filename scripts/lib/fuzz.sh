# Sourced by scripts/test and scripts/fuzz. Builds the fuzz preset and runs every libFuzzer target
# for a given time, several side by side, each on its working corpus plus the seed corpus kept in
# the tree (every folder named corpus_<target>):
#   fuzz_build BUILD_DIR JOBS
#   fuzz_run_all ROOT BUILD_DIR SECONDS PARALLEL
# fuzz_run_all prints one line per target (executions, coverage, corpus size, result), leaves each
# target's log in BUILD_DIR/<target>.log and a failing input as BUILD_DIR/<target>-crash-..., and
# fails when a target failed.

fuzz_build() {
  local build=$1 jobs=$2
  cmake --preset fuzz -B "$build" -DSCRIBORA_WERROR=ON >/dev/null || return 1
  cmake --build "$build" -j "$jobs"
}

# The seed folders of one target, anywhere in the tree outside build folders.
fuzz_seeds() {
  local root=$1 target=$2
  find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o -type d -name "corpus_$target" -print
}

_fuzz_run_one() {
  local root=$1 build=$2 target=$3 seconds=$4
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  local seeds
  mapfile -t seeds < <(fuzz_seeds "$root" "$target")
  # -timeout: one input taking this long is a finding (a hang), even on a loaded machine.
  nice -n 10 "$build/bin/$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$corpus" "${seeds[@]}" > "$build/$target.log" 2>&1
}

# One line of figures from a finished target's log.
_fuzz_figures() {
  local log=$1
  local execs cov ft corp
  execs=$(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n1)
  cov=$(grep -o -E 'cov: [0-9]+' "$log" | tail -n1 | cut -d' ' -f2)
  ft=$(grep -o -E 'ft: [0-9]+' "$log" | tail -n1 | cut -d' ' -f2)
  corp=$(grep -o -E 'corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n1 | cut -d' ' -f2)
  echo "executions ${execs:-?}, coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?}"
}

fuzz_run_all() {
  local root=$1 build=$2 seconds=$3 parallel=$4
  local targets t rc=0
  targets=$(tr ';' ' ' < "$build/fuzz-targets.txt" 2>/dev/null)
  [ "$parallel" -ge 1 ] 2>/dev/null || parallel=1
  declare -A pids=()
  local running=0
  for t in $targets; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n
      running=$((running - 1))
    fi
    echo "fuzz: $t for ${seconds}s"
    _fuzz_run_one "$root" "$build" "$t" "$seconds" &
    pids[$t]=$!
    running=$((running + 1))
  done
  for t in $targets; do
    if wait "${pids[$t]}"; then
      echo "fuzz: $t: clean; $(_fuzz_figures "$build/$t.log")"
    else
      echo "fuzz: $t: FAILED; $(_fuzz_figures "$build/$t.log")"
      grep -E -A40 '^==[0-9]+==ERROR|^SUMMARY|deadly signal|runtime error' "$build/$t.log" | head -n 60
      ls "$build/$t"-* 2>/dev/null | sed 's/^/fuzz: failing input: /'
      rc=1
    fi
  done
  FUZZ_TARGET_COUNT=$(echo $targets | wc -w)
  return $rc
}
