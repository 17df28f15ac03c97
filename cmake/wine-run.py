#!/usr/bin/env python3
"""Runs a test program under Wine, and starts it again when Wine failed to
start it.

wine-run.py --first-output TEXT --status N [--status N ...] --retry-log FILE
            -- COMMAND...
wine-run.py --any-output --retry-log FILE -- COMMAND...

COMMAND is Wine's command with the program and its arguments (env
WINEPREFIX=... wine PROGRAM ...). The program's standard output and error
pass through as they come; its standard input is this one's; the exit
status is the program's.

On a busy machine Wine now and then ends a program before it ran, with no
output. Such a start is recognised by both signs: the program's own first
output (TEXT, such as GoogleTest's "Running main() from") is missing, and
the status is none of the program's own (the --status values). It is then
started again, at most twice, with a line that says so in the output and one
in FILE (counted by CI). A program whose first output came, or that ended
with one of its own statuses, ran: it is never started again.

With --any-output the program is one that always writes something (the
checker writes a verdict or an error, whatever its status): it ran if any
byte came on its standard output or error. Its callers compare that output
byte for byte, so a retry is then noted in FILE only.

The end-to-end cases (tests/e2e/run_program.py --wine-retry-log), which
cannot run their program through this launcher (it must own the program's
standard output, and idles until it is ended), import it for the same rule
and retry: start_with_retries, not_started, log_retry.
"""
import argparse
import datetime
import os
import selectors
import subprocess
import sys

RETRIES = 2


def run_once(command):
    """Runs COMMAND once, passing its output through as it comes; returns
    its status, the start of its standard output (enough to find TEXT), and
    whether any byte came on either stream."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = b""
    any_output = False
    streams = {proc.stdout: sys.stdout.buffer, proc.stderr: sys.stderr.buffer}
    with selectors.DefaultSelector() as selector:
        for stream in streams:
            selector.register(stream, selectors.EVENT_READ)
        while selector.get_map():
            for key, _ in selector.select():
                data = os.read(key.fileobj.fileno(), 65536)
                if not data:
                    selector.unregister(key.fileobj)
                    continue
                any_output = True
                if key.fileobj is proc.stdout and len(seen) < 4096:
                    seen += data
                streams[key.fileobj].write(data)
                streams[key.fileobj].flush()
    return proc.wait(), seen, any_output


def describe(status):
    if status < 0:
        return f"signal {-status}"
    return f"status {status}"


def not_started(status, output_came, own_statuses=()):
    """How Wine ended a start before the program ran ("status 5", "signal
    11"), or None if the program ran: its output came, or it ended with one
    of its own statuses."""
    if output_came or status in own_statuses:
        return None
    return describe(status)


def start_with_retries(start, note, what="the program", again="starting it again"):
    """start() returns a result and not_started's answer for it; while that
    says Wine did not start the program, it is started again, at most RETRIES
    times, each retry first said by note(line, result). The last result and
    answer."""
    attempt = 0
    while True:
        result, reason = start()
        if reason is None or attempt == RETRIES:
            return result, reason
        attempt += 1
        note(f"Wine did not start {what} ({reason}, none of its output): {again}, retry {attempt} of {RETRIES}",
             result)


def log_retry(path, who, line):
    """A retry, as a line of the retry log that CI counts."""
    with open(path, "a", encoding="utf-8") as log:
        stamp = datetime.datetime.now().isoformat(timespec="seconds")
        log.write(f"{stamp} {who}: {line}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--first-output", help="what the program writes first to its standard output")
    parser.add_argument("--status", type=int, action="append", default=[],
                        help="an exit status of the program itself (repeatable)")
    parser.add_argument("--any-output", action="store_true",
                        help="the program always writes something: any byte on either stream shows it ran")
    parser.add_argument("--retry-log", required=True, help="file that each retry is appended to")
    parser.add_argument("command", nargs="+", help="Wine's command, the program and its arguments")
    args = parser.parse_args()
    if not args.any_output and (args.first_output is None or not args.status):
        parser.error("--first-output and --status are needed, unless --any-output")

    def start():
        status, seen, any_output = run_once(args.command)
        if args.any_output:
            return status, not_started(status, any_output)
        return status, not_started(status, args.first_output.encode() in seen, args.status)

    def note(line, status):
        if not args.any_output:
            print(f"wine-run: {line}", flush=True)
        log_retry(args.retry_log, " ".join(args.command), line)

    status, reason = start_with_retries(start, note)
    if reason is not None and not args.any_output:
        print(f"wine-run: Wine did not start the program in {RETRIES + 1} attempts "
              f"(the last: {reason}, none of its output)", flush=True)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
