#!/usr/bin/env python3
"""report_check reading a QEMU board's console on a TCP socket, as QEMU's
`-serial tcp:HOST:PORT,server=on,wait=on` serves it: QEMU listens, and
starts the board only once a client has connected, so that nothing the
board prints is lost.

Usage: board_tcp.py [--case NAME]... REPORT_CHECK EXPECTED [--allow-stderr LINE]... -- EMULATOR... IMAGE
       board_tcp.py --list

EMULATOR... is the board's QEMU command with its UART on standard output
(`-serial stdio`) and no monitor (`-monitor none`), as the toolchain runs an
image; each LINE, one the emulator writes to stderr by itself, is passed on
as report_check's --allow-stderr. The cases:
  tcp: QEMU started here, its UART on a free loopback port and its monitor
      on a Unix socket; `report_check tcp:127.0.0.1:PORT` must find the
      report identical within its time limit; then QEMU's end of the
      connection must have had the client's end (CLOSE_WAIT, or gone once
      QEMU read it and closed its own), and the board be still running.
  console: `report_check --console tcp:127.0.0.1:PORT --run QEMU...` starts
      the board itself; QEMU's notice that it waits for the connection,
      taken from the same command run here first, is allowed. Identical,
      and QEMU gone by its PID afterwards.
Without the image or the emulator the script says which is missing and exits
77 (skipped).
"""
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import (SKIPPED, Cases, Failure, Monitor, adopt_orphans, case_options, end_children_left,  # noqa: E402
                     end_process, list_cases, read_back, require_gone, run_cases)

LIMIT = 20     # report_check's --timeout; a report takes well under 1 s
STARTUP = 10   # seconds QEMU may take to listen


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def replace_option(command, option, old, new):
    spots = [i for i in range(len(command) - 1) if command[i] == option and command[i + 1] == old]
    if len(spots) != 1:
        raise Failure(f"the emulator command has {len(spots)} '{option} {old}', want exactly one: {' '.join(command)}")
    command[spots[0] + 1] = new


def board_on_tcp(emulator_and_image, port, monitor_path=None):
    command = list(emulator_and_image)
    replace_option(command, "-serial", "stdio", f"tcp:127.0.0.1:{port},server=on,wait=on")
    if monitor_path is not None:
        replace_option(command, "-monitor", "none", f"unix:{monitor_path},server=on,wait=off")
    return command


def waiting_notice(qemu, err_file, limit=STARTUP):
    """QEMU's line on standard error that it listens, waiting for the
    console's client; the board has not started before it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and qemu.poll() is None:
        said = read_back(err_file)
        if "waiting for connection" in said and said.endswith("\n"):
            return said.splitlines()[-1]
        time.sleep(0.01)
    raise Failure(f"QEMU never said it waits for the connection: {read_back(err_file)!r}")


TCP_STATES = {"01": "ESTABLISHED", "08": "CLOSE_WAIT", "06": "TIME_WAIT", "07": "CLOSE"}


def server_side(port):
    """The states of the connections whose local end is 127.0.0.1:PORT, the
    server's, from the kernel's table: CLOSE_WAIT once the client's end of
    the connection has reached it, none once QEMU has read that end and
    closed its own. (QEMU reads its console only while the board's UART
    takes input: on boards whose UART takes none, the connection stays in
    CLOSE_WAIT and the monitor may still call it connected.)"""
    local = f"0100007F:{port:04X}"
    states = []
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == local and not fields[2].endswith(":0000"):
                states.append(TCP_STATES.get(fields[3], fields[3]))
    return states


def verdict_faults(status, out, tdh, capture_line):
    problems = [f"exit status {status}, want 0"] if status != 0 else []
    problems += [f"missing {t!r}" for t in ("result: identical", f"TDH line              identical: {tdh}",
                                            capture_line) if t not in out]
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + line + "\n" for line in out.splitlines()))


def run_checker(args, limit=LIMIT + 10):
    with tempfile.TemporaryFile() as out:
        began = time.monotonic()
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        try:
            proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            end_process(proc)
            raise Failure(f"report_check still running after {limit} s")
        return proc.returncode, read_back(out), time.monotonic() - began


def read_by_tcp(checker, tdh, board, work):
    port = free_port()
    monitor_path = os.path.join(work, f"monitor.{port}")
    err_file = tempfile.TemporaryFile()
    qemu = subprocess.Popen(board_on_tcp(board, port, monitor_path), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=err_file)
    monitor = None
    try:
        waiting_notice(qemu, err_file)
        status, out, seconds = run_checker([checker, "--timeout", str(LIMIT), f"tcp:127.0.0.1:{port}"])
        verdict_faults(status, out, tdh, f"capture: tcp:127.0.0.1:{port} (read live, up to the TDH line)")
        if seconds > LIMIT:
            raise Failure(f"the verdict took {seconds:.2f} s, past the time limit of {LIMIT} s")
        states = server_side(port)
        if states not in ([], ["CLOSE_WAIT"]):
            raise Failure(f"QEMU's end of the console's connection is {states} after report_check ended, want "
                          "CLOSE_WAIT or gone: the end of the connection never reached it")
        monitor = Monitor(monitor_path, limit=STARTUP)
        if qemu.poll() is not None or monitor.status() != "running":
            raise Failure("the board did not stay running after its report")
        print(f"  verdict {seconds:.2f} s after connecting; QEMU's end of the connection then "
              f"{states[0] if states else 'closed'}")
    finally:
        if monitor is not None:
            monitor.close()
        if not end_process(qemu):
            raise Failure(f"QEMU (pid {qemu.pid}) ignored SIGTERM and was killed")
        err_file.close()


def run_with_console(checker, tdh, board, allowed, work):
    port = free_port()
    command = board_on_tcp(board, port)
    # QEMU's own notice, from the same command line, to allow.
    err_file = tempfile.TemporaryFile()
    first = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err_file)
    try:
        notice = waiting_notice(first, err_file)
    finally:
        end_process(first)
        err_file.close()
    options = [word for line in allowed + [notice] for word in ("--allow-stderr", line)]
    status, out, seconds = run_checker([checker, "--timeout", str(LIMIT), "--console", f"tcp:127.0.0.1:{port}",
                                        *options, "--run", *command])
    verdict_faults(status, out, tdh, f"(its console on tcp:127.0.0.1:{port}, read live)")
    found = re.search(r"^run: pid (\d+) was still running and was ended with SIGTERM$", out, re.M)
    if not found:
        raise Failure("the verdict does not say that the checker ended QEMU:\n" + out)
    require_gone(int(found.group(1)), "QEMU")
    print(f"  verdict {seconds:.2f} s after the start of QEMU")


def make_cases(checker, expected, allowed, board, work):
    def tdh():
        with open(expected, "rb") as f:
            return f.read().splitlines()[-1].decode()
    cases = Cases()
    cases.add("tcp: the board's console read by tcp:", lambda: read_by_tcp(checker, tdh(), board, work))
    cases.add("console: the board started by --run, its console by --console",
              lambda: run_with_console(checker, tdh(), board, allowed, work))
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(make_cases("report_check", "expected", [], [], "work"))
    if len(rest) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    checker, expected, rest = rest[0], rest[1], rest[2:]
    allowed = []
    while len(rest) > 1 and rest[0] == "--allow-stderr":
        allowed.append(rest[1])
        rest = rest[2:]
    board = rest[1:] if rest[:1] == ["--"] else rest
    missing = [what for what, here in ((f"the emulator {board[0]}", shutil.which(board[0])),
                                       (f"the board image {board[-1]}", os.path.exists(board[-1]))) if not here]
    if missing:
        print(f"skipped: {' and '.join(missing)} not found; build the board's preset first "
              "(cmake --workflow --preset cortex-m3)")
        return SKIPPED
    adopt_orphans()
    with tempfile.TemporaryDirectory(prefix="board_tcp.") as work:
        return 1 if run_cases(make_cases(checker, expected, allowed, board, work), chosen,
                              after_each=end_children_left) else 0


if __name__ == "__main__":
    sys.exit(main())
