#!/usr/bin/env python3
"""Prints the median and spread of each benchmark in a Google Benchmark JSON
file (written with --benchmark_repetitions and aggregates) as a Markdown
table, in the order the benchmarks are registered.

Usage: summary.py RESULTS.json
"""
import json
import sys


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)
    rows = {}
    order = []
    for entry in results["benchmarks"]:
        name = entry["run_name"]
        if name not in rows:
            rows[name] = {}
            order.append((entry.get("family_index", len(order)), name))
        if entry.get("run_type") == "aggregate":
            rows[name][entry["aggregate_name"]] = entry
    context = results["context"]
    load = ", ".join(f"{x:.2f}" for x in context.get("load_avg", []))
    print(f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, load average {load}, "
          f"Google Benchmark library build: {context.get('library_build_type')}")
    print()
    print("| benchmark | median | fastest repetition | coefficient of variation |")
    print("|---|---:|---:|---:|")
    for _, name in sorted(order):
        median = rows[name].get("median")
        fastest = rows[name].get("min")
        cv = rows[name].get("cv")
        if median is None:
            continue
        unit = median.get("time_unit", "ns")
        spread = f"{cv['real_time'] * 100:.1f} %" if cv else ""
        low = f"{fastest['real_time']:.1f} {unit}" if fastest else ""
        print(f"| {name} | {median['real_time']:.1f} {unit} | {low} | {spread} |")


if __name__ == "__main__":
    main()
