#!/usr/bin/python3
"""Writes the LAVA log fixtures that no job here produces, from the real
log of a job and with LAVA's own code (Debian's lava-dispatcher, so run by
Debian's python3):

- escapes_analyse_signal_2.log: the job log with its console replaced by the
  reference report, every line after a prefix '[café "q" <BEL>] ' and
  ended in CR LF, logged by lava-dispatcher's ShellLogger (which drops CR,
  joins doubled line feeds and puts a backslash before '"') and dumped by
  lava_common.log.dump (which writes \\xE9, \\a, \\" and \\\\);
- output_yaml_analyse_signal_2.log: the job log in the form of a server's
  output.yaml, each record a YAML list item ("- " before it), as the
  server's filesystem backend stores what the dispatcher sends.

Usage: make_fixtures.py JOB_LOG REFERENCE OUT_DIR
"""
import os
import sys

from lava_common.log import dump
from lava_dispatcher.shell import ShellLogger

PREFIX = '[caf\u00e9 "q" \a] '


class Records:
    """What ShellLogger logs, as lava-run writes it: one dumped record a line."""

    def __init__(self):
        self.lines = []

    def target(self, message):
        second = len(self.lines)
        self.lines.append(dump({"dt": f"2026-01-01T10:00:{second // 1000:02d}.{second % 1000:03d}000",
                                "lvl": "target", "msg": message}))


def escaped_console(reference):
    records = Records()
    logger = ShellLogger(records)
    with open(reference) as f:
        console = "".join(PREFIX + line.rstrip("\n") + "\r\n" for line in f)
    # In pieces, as pexpect hands the console over.
    for start in range(0, len(console), 200):
        logger.write(console[start:start + 200])
    return records.lines


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    job_log, reference, out = sys.argv[1:]
    with open(job_log) as f:
        lines = f.read().splitlines()
    targets = [i for i, line in enumerate(lines) if '"lvl": "target"' in line]
    before, after = lines[:targets[0]], lines[targets[-1] + 1:]
    with open(os.path.join(out, "escapes_analyse_signal_2.log"), "w") as f:
        f.write("\n".join(before + escaped_console(reference) + after) + "\n")
    with open(os.path.join(out, "output_yaml_analyse_signal_2.log"), "w") as f:
        f.write("".join(f"- {line}\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
