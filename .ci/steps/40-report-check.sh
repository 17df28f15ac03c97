#!/usr/bin/env bash
# report_check beyond its tests (which the default workflow runs, with
# warnings as errors and every test tool in place: .ci/run): the picolibc
# capture made again, which must equal the committed one byte for byte; then
# its parser fuzzed with libFuzzer under ASan and UBSan for a bounded time,
# and the samples-file reader too. Any crash, sanitizer report, leak or hang
# fails the step.
set -euo pipefail

ensure_packages cmake ninja-build make g++ clang libclang-rt-14-dev python3 \
  gcc-arm-none-eabi picolibc-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm

jobs=$(nproc)
capture=build/picolibc-capture
tools/picolibc_capture.sh "$capture"
cmp "$capture/picolibc_analyse_signal_3.txt" tests/report_check/captures/picolibc_analyse_signal_3.txt
cmp "$capture/picolibc_analyse_signal_2.txt" tests/reference/analyse_signal_2.txt

cmake --preset report-check-fuzz
cmake --build --preset report-check-fuzz -j"$jobs"

seconds=${REPORT_CHECK_FUZZ_SECONDS:-60}
work=build/report-check-fuzz/run
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
cp tests/reference/*.txt tests/report_check/captures/*.txt tests/report_check/captures/lava/*.log "$work/corpus/"
seeds=$(ls "$work/corpus" | wc -l)

status=0
began=$SECONDS
build/report-check-fuzz/tests/report_check/fuzz/report_check_fuzzer \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -dict=tests/report_check/fuzz/report_parser.dict -artifact_prefix="$work/artifacts/" \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
elapsed=$((SECONDS - began))

tail -n 20 "$work/fuzz.log"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
echo "fuzz: ${runs:-?} executions in ${elapsed} s (limit ${seconds} s), corpus ${seeds} seeds -> $(ls "$work/corpus" | wc -l) inputs ($(du -sk "$work/corpus" | cut -f1) KiB)"
if ((status != 0)) || [[ -n $(ls -A "$work/artifacts") ]]; then
    echo "fuzz: FAILED (exit $status); inputs that broke it:" >&2
    ls -l "$work/artifacts" >&2
    exit 1
fi

# The samples-file reader, fuzzed from the sample sets.
samples_work=build/report-check-fuzz/run-samples
rm -rf "$samples_work" && mkdir -p "$samples_work/corpus" "$samples_work/artifacts"
cp tests/samples/* "$samples_work/corpus/"
status=0
build/report-check-fuzz/tests/report_check/fuzz/samples_file_fuzzer \
    -max_total_time="${REPORT_CHECK_SAMPLES_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$samples_work/artifacts/" "$samples_work/corpus" >"$samples_work/fuzz.log" 2>&1 || status=$?
tail -n 5 "$samples_work/fuzz.log"
if ((status != 0)) || [[ -n $(ls -A "$samples_work/artifacts") ]]; then
    echo "samples fuzz: FAILED (exit $status); inputs that broke it:" >&2
    ls -l "$samples_work/artifacts" >&2
    exit 1
fi
