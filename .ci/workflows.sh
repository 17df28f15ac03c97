# Sourced by a step of .ci/steps/: run_workflows LOGS PRESET... runs the
# workflow of each preset (configure, build, test) in its own build tree,
# several at once, because their tests mostly wait on emulators and idle
# checks; each log goes to LOGS/PRESET.log. Prints a summary with each
# workflow's seconds and returns non-zero if any failed, after the end of
# each failed log.
#   WORKFLOWS_AT_ONCE          workflows at once (default: the cores, plus one)
#   CMAKE_BUILD_PARALLEL_LEVEL compile jobs per workflow (default: the cores)
run_workflows() {
  local logs=$1; shift
  local presets=("$@") cores began=$SECONDS
  cores=$(nproc)
  local at_once=${WORKFLOWS_AT_ONCE:-$((cores + 1))}
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
  mkdir -p "$logs"
  rm -f "$logs"/*.result

  local preset
  for preset in "${presets[@]}"; do
    while (($(jobs -rp | wc -l) >= at_once)); do
      wait -n || true
    done
    echo "--- start $preset"
    (
      start=$SECONDS status=0
      cmake --workflow --preset "$preset" > "$logs/$preset.log" 2>&1 || status=$?
      echo "$status $((SECONDS - start))" > "$logs/$preset.result"
    ) &
  done
  wait

  local failed=0 status seconds summary=()
  for preset in "${presets[@]}"; do
    status=missing seconds=0
    [[ -e $logs/$preset.result ]] && read -r status seconds < "$logs/$preset.result"
    if [[ $status == 0 ]]; then
      summary+=("$(printf '%-26s %4ds  ok' "$preset" "$seconds")")
    else
      summary+=("$(printf '%-26s %4ds  FAILED (%s)' "$preset" "$seconds" "$logs/$preset.log")")
      failed=1
      echo "--- $preset failed; the end of its log:"
      tail -n 60 "$logs/$preset.log"
    fi
  done
  printf '%s\n' "--- ${#presets[@]} workflows (${cores} cores, ${at_once} at once, $((SECONDS - began)) s)" "${summary[@]}"
  return "$failed"
}
