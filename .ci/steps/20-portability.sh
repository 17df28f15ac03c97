#!/usr/bin/env bash
# Every compiler, CPU and sanitizer configuration of cmake/presets/
# portability.json, and the static analysis of src/. Each configuration's
# workflow (configure, build, all unit and end-to-end tests, including the
# byte-for-byte comparison of both reports with tests/reference/) runs in its
# own build tree; several run at once, because their tests mostly wait on
# emulators and idle checks. Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

ensure_packages cmake ninja-build python3 g++ clang googletest libgtest-dev locales \
  clang-tidy cppcheck qemu-user \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu \
  g++-riscv64-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu \
  g++-mingw-w64-x86-64-posix wine wine64

# Slowest first, so that the short ones fill the gaps at the end.
presets=(mingw64 ppc64le aarch64 s390x riscv64 armhf i686 sanitize gcc-O3-native clang-O3-native gcc-O0 clang-O0)
cores=$(nproc)
# Workflows at once, and compile jobs per workflow: together a little over
# the cores, since every workflow also spends time waiting.
at_once=${PORTABILITY_AT_ONCE:-$((cores + 1))}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}

logs=build/portability-logs
mkdir -p "$logs"

began=$SECONDS
echo "--- lint"
tools/lint.sh > "$logs/lint.log" 2>&1 && lint=ok || lint=FAILED
lint_seconds=$((SECONDS - began))

# One workflow in the background; its log, status and seconds land in $logs.
run_workflow() {
  local preset=$1 start=$SECONDS status=0
  cmake --workflow --preset "$preset" > "$logs/$preset.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" > "$logs/$preset.result"
}

rm -f "$logs"/*.result
for preset in "${presets[@]}"; do
  while (($(jobs -rp | wc -l) >= at_once)); do
    wait -n || true
  done
  echo "--- start $preset"
  run_workflow "$preset" &
done
wait

failed=0
[[ $lint == ok ]] || { failed=1; cat "$logs/lint.log"; }
summary=("$(printf '%-18s %4ds  %s' lint "$lint_seconds" "$lint")")
for preset in "${presets[@]}"; do
  status=missing seconds=0
  [[ -e $logs/$preset.result ]] && read -r status seconds < "$logs/$preset.result"
  if [[ $status == 0 ]]; then
    summary+=("$(printf '%-18s %4ds  ok' "$preset" "$seconds")")
  else
    summary+=("$(printf '%-18s %4ds  FAILED (%s)' "$preset" "$seconds" "$logs/$preset.log")")
    failed=1
    echo "--- $preset failed; the end of its log:"
    tail -n 60 "$logs/$preset.log"
  fi
done
printf '%s\n' "--- portability (${cores} cores, ${at_once} workflows at once, $((SECONDS - began)) s)" "${summary[@]}"
exit "$failed"
