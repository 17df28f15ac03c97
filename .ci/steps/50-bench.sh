#!/usr/bin/env bash
# Builds the benchmarks against KissFFT and FFTW (no timing: CI machines are
# too noisy for it), and runs the accuracy table once, whose numbers are the
# same on every run and whose checks fail on a wrong transform.
set -euo pipefail
ensure_packages cmake ninja-build make g++ python3 pkg-config libbenchmark-dev libfftw3-dev libkissfft-dev

cmake --preset bench
cmake --build --preset bench --parallel "$(nproc)"
for program in analyser_bench analyser_accuracy analyse_floor; do
  [[ -x build/bench/bench/$program ]] || { echo "bench/$program was not built"; exit 1; }
done
build/bench/bench/analyser_accuracy
