#!/usr/bin/env python3
"""Whole-run cost of an analyser next to its floor, and its CPU while idle.

Usage: whole_run.py ANALYSER FLOOR --reference FILE [--runs N] [--idle S]

Starts ANALYSER and FLOOR (a program linked the same way that writes the same
bytes at once) in alternation, N times each, with standard output a pipe, and
times each from just before the start to the arrival of the whole TDH line.
Every run's output must equal the reference report byte for byte. Prints the
median, quartiles and the ratio of the medians, then the CPU that each program
uses over S seconds of idling after its report. Every process is ended by its
PID before the next starts.

Exits 1 if a report is wrong, a process ends by itself or the idle analyser
uses a clock tick of CPU; with --require-targets also if the median ratio is
above 1.3 (left out by default: on a busy machine the ratio moves by a few
hundredths from one invocation to the next).
"""
import argparse
import os
import select
import signal
import statistics
import subprocess
import sys
import time

TDH_MARK = b"TDH : "


class Failure(Exception):
    pass


def read_through_tdh(stream, timeout):
    """Reads until the TDH line has arrived with its line feed."""
    data = bytearray()
    deadline = time.monotonic() + timeout
    while True:
        at = data.find(TDH_MARK)
        if at >= 0 and data.find(b"\n", at) >= 0:
            return bytes(data)
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f"no TDH line within {timeout} s")
        ready, _, _ = select.select([stream], [], [], left)
        if ready:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                raise Failure("output ended before the TDH line")
            data += chunk


def start(program):
    return subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, bufsize=0)


def end(proc):
    if proc.poll() is not None:
        raise Failure(f"{proc.args[0]} ended by itself with status {proc.returncode}")
    os.kill(proc.pid, signal.SIGKILL)
    proc.wait()


def one_run(program, reference):
    """Seconds from start to the TDH line, the CPU seconds the process had
    used by then, and its minor page faults."""
    began = time.perf_counter()
    proc = start(program)
    try:
        report = read_through_tdh(proc.stdout, 10.0)
        elapsed = time.perf_counter() - began
        cpu, faults = cpu_ns(proc.pid) / 1e9, minor_faults(proc.pid)
        if report != reference:
            raise Failure(f"{program}: report differs from the reference")
        end(proc)
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait()
    return elapsed, cpu, faults


def cpu_ns(pid):
    """CPU time of the process's one thread in nanoseconds (scheduler's count)."""
    with open(f"/proc/{pid}/schedstat") as stat:
        return int(stat.read().split()[0])


def stat_fields(pid):
    """Fields of /proc/PID/stat after the command name; field 3 is at [0]."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()


def cpu_ticks(pid):
    fields = stat_fields(pid)
    return int(fields[11]) + int(fields[12])


def minor_faults(pid):
    return int(stat_fields(pid)[7])


def idle_cpu(program, reference, seconds):
    """Milliseconds of CPU per second while idling after the report."""
    proc = start(program)
    try:
        report = read_through_tdh(proc.stdout, 10.0)
        if report != reference:
            raise Failure(f"{program}: report differs from the reference")
        time.sleep(0.2)
        ns0, ticks0, t0 = cpu_ns(proc.pid), cpu_ticks(proc.pid), time.monotonic()
        time.sleep(seconds)
        ns1, ticks1, t1 = cpu_ns(proc.pid), cpu_ticks(proc.pid), time.monotonic()
        end(proc)
    finally:
        if proc.poll() is None:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait()
    wall = t1 - t0
    return (ns1 - ns0) / 1e6 / wall, ticks1 - ticks0, wall


def describe(times):
    q = statistics.quantiles(times, n=4)
    return f"median {statistics.median(times) * 1e3:7.3f} ms  (quartiles {q[0] * 1e3:.3f} .. {q[2] * 1e3:.3f} ms)"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("analyser")
    parser.add_argument("floor")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--idle", type=float, default=3.0)
    parser.add_argument("--require-targets", action="store_true")
    args = parser.parse_args()

    with open(args.reference, "rb") as f:
        reference = f.read()
    programs = {"analyser": args.analyser, "floor": args.floor}
    times = {name: [] for name in programs}
    cpu = {name: [] for name in programs}
    faults = {name: [] for name in programs}
    try:
        # Warm the page cache and the dynamic loader's files for both.
        for program in programs.values():
            one_run(program, reference)
        for i in range(args.runs):
            order = ["analyser", "floor"] if i % 2 == 0 else ["floor", "analyser"]
            for name in order:
                elapsed, used, faulted = one_run(programs[name], reference)
                times[name].append(elapsed)
                cpu[name].append(used)
                faults[name].append(faulted)
        idle = {name: idle_cpu(program, reference, args.idle) for name, program in programs.items()}
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1

    ratio = statistics.median(times["analyser"]) / statistics.median(times["floor"])
    print(f"start to TDH line through a pipe, {args.runs} alternating runs each:")
    print(f"  analyser  {describe(times['analyser'])}   {args.analyser}")
    print(f"  floor     {describe(times['floor'])}   {args.floor}")
    print(f"  ratio of medians: {ratio:.3f} (target: at most 1.3)")
    print("CPU the process had used when its TDH line arrived, and its minor page faults (medians):")
    for name in programs:
        print(f"  {name:8s}  {statistics.median(cpu[name]) * 1e3:.3f} ms CPU, {statistics.median(faults[name]):.0f} page faults")
    print(f"CPU while idling, over {args.idle:g} s after the report:")
    for name, (ms_per_s, ticks, wall) in idle.items():
        print(f"  {name:8s}  {ms_per_s:.4f} ms CPU per second ({ticks} clock ticks in {wall:.2f} s)")

    if idle["analyser"][1] != 0:
        print("FAILED: the analyser uses CPU while idling", file=sys.stderr)
        return 1
    if args.require_targets and ratio > 1.3:
        print(f"target missed: ratio {ratio:.3f} above 1.3", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
