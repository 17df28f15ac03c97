# Sourced by a step of .ci/steps/: run_workflows LOGS PRESET... runs the
# workflow of each preset (configure, build, test) in its own build tree,
# several at once, because their tests mostly wait on emulators and idle
# checks; each log goes to LOGS/PRESET.log. Prints a summary with each
# workflow's seconds, its failed tests and its Wine retries, and returns
# non-zero if any failed, after the end of each failed log. Each workflow's
# command and exit status go to the record of the documents' commands
# (ci_record, .ci/run), when there is one.
#   WORKFLOWS_AT_ONCE          workflows at once (default: the cores, plus one)
#   CMAKE_BUILD_PARALLEL_LEVEL compile jobs per workflow (default: the cores)
run_workflows() {
  local logs=$1; shift
  local presets=("$@") cores began=$SECONDS marker
  cores=$(nproc)
  local at_once=${WORKFLOWS_AT_ONCE:-$((cores + 1))}
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
  mkdir -p "$logs"
  rm -f "$logs"/*.result
  marker=$(mktemp "$logs/started.XXXXXX")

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

  # Each workflow's tests that failed, and its starts under Wine that were
  # tried again (cmake/wine-run.py), from its build tree.
  local failed=0 status seconds summary=() tree retries
  for preset in "${presets[@]}"; do
    status=missing seconds=0 tree=build/$preset retries=""
    [[ -e $logs/$preset.result ]] && read -r status seconds < "$logs/$preset.result"
    if declare -F ci_record > /dev/null; then
      ci_record "$([[ $status == missing ]] && echo -1 || echo "$status")" "cmake --workflow --preset $preset"
    fi
    if [[ $tree/wine-retries.log -nt $marker ]]; then
      retries=", $(wc -l < "$tree/wine-retries.log") Wine retries"
    fi
    if [[ $status == 0 ]]; then
      summary+=("$(printf '%-26s %4ds  ok%s' "$preset" "$seconds" "$retries")")
    else
      summary+=("$(printf '%-26s %4ds  FAILED%s (%s)' "$preset" "$seconds" "$retries" "$logs/$preset.log")")
      if [[ $tree/Testing/Temporary/LastTestsFailed.log -nt $marker ]]; then
        summary+=("    failed: $(cut -d: -f2- "$tree/Testing/Temporary/LastTestsFailed.log" | paste -sd' ')")
      fi
      failed=1
      echo "--- $preset failed; the end of its log:"
      tail -n 60 "$logs/$preset.log"
    fi
  done
  rm -f "$marker"
  printf '%s\n' "--- ${#presets[@]} workflows (${cores} cores, ${at_once} at once, $((SECONDS - began)) s)" "${summary[@]}"
  return "$failed"
}
