#!/usr/bin/env bash
# Every compiler, CPU and sanitizer configuration of cmake/presets/
# portability.json, and the static analysis of src/. Each configuration's
# workflow (configure, build, all unit and end-to-end tests, including the
# byte-for-byte comparison of both reports with tests/reference/) runs in its
# own build tree; several run at once, because their tests mostly wait on
# emulators and idle checks. The tests whose subject is not the compiler or
# its flags (the scripts', the documents', the native rebuild) are the
# default step's: ANALYSER_ONCE_PER_CHECKOUT_TESTS is off in these presets.
# Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

ensure_packages cmake ninja-build python3 g++ clang googletest libgtest-dev locales \
  clang-tidy cppcheck qemu-user \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu \
  g++-riscv64-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu \
  g++-mingw-w64-x86-64-posix wine wine64 \
  make gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm
# The Windows build's checker tests make captures with the terminal programs
# and read its JSON, JUnit and HTML files with the Linux tests' consumers.
ensure_packages tio picocom minicom socat screen ser2net python3-jsonschema python3-junitparser systemd systemd-journal-remote libxml2-utils \
  chromium chromium-driver python3-selenium

source .ci/workflows.sh

# Slowest first, so that the short ones fill the gaps at the end.
presets=(mingw64 ppc64le aarch64 s390x riscv64 armhf i686 sanitize gcc-O3-native clang-O3-native gcc-O0 clang-O0)
# Workflows at once, and compile jobs per workflow: together a little over
# the cores, since every workflow also spends time waiting.
export WORKFLOWS_AT_ONCE=${PORTABILITY_AT_ONCE:-$(($(nproc) + 1))}

logs=build/portability-logs
mkdir -p "$logs"

began=$SECONDS
echo "--- lint"
tools/lint.sh > "$logs/lint.log" 2>&1 && lint=ok || lint=FAILED
echo "--- lint: $lint ($((SECONDS - began)) s)"

failed=0
run_workflows "$logs" "${presets[@]}" || failed=1
# The README's command for the Windows ZIP, whose workflow part ran above:
# the ZIP made from that tree, and the whole command recorded for the docs
# step.
zip_status=1
if read -r zip_status _ < "$logs/mingw64.result" && ((zip_status == 0)); then
  (cd build/mingw64 && cpack -G ZIP) > "$logs/mingw64-zip.log" 2>&1 || zip_status=$?
  ((zip_status == 0)) || { failed=1; cat "$logs/mingw64-zip.log"; }
fi
if declare -F ci_record > /dev/null; then
  ci_record "$zip_status" "cmake --workflow --preset mingw64 && (cd build/mingw64 && cpack -G ZIP)"
fi
if [[ $lint != ok ]]; then
  failed=1
  cat "$logs/lint.log"
fi
exit "$failed"
