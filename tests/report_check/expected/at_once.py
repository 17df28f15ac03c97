#!/usr/bin/env python3
"""COPIES processes of one command, started together: each must end with
status 0 within the time limit. What a program shares with the others of
its system (a temporary file's name, a directory) is then in use by all of
them at the same moment. A process still running at the limit is killed by
its PID; the output of each one that failed is shown.

Usage: at_once.py COPIES SECONDS -- COMMAND...
"""
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.exit(__doc__)
    copies, seconds, command = int(sys.argv[1]), float(sys.argv[2]), sys.argv[4:]
    outputs = [tempfile.TemporaryFile() for _ in range(copies)]
    processes = [subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
                 for output in outputs]
    deadline = time.monotonic() + seconds
    failed = 0
    for n, (process, output) in enumerate(zip(processes, outputs)):
        try:
            process.wait(timeout=max(0.0, deadline - time.monotonic()))
            why = f"exit status {process.returncode}" if process.returncode != 0 else None
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            why = f"still running after {seconds:g} s, killed (pid {process.pid})"
        if why:
            failed += 1
            output.seek(0)
            print(f"FAIL copy {n + 1} of {copies}: {why}\n" + output.read().decode("utf-8", "replace"))
        output.close()
    print(f"{copies - failed} of {copies} copies ended with status 0: {' '.join(command)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
