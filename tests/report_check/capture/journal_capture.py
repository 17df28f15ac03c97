"""What journalctl shows of a report that analyse_signal_2 printed as a
systemd service: each line of its standard output one journal entry, as
journald stores a service's output (MESSAGE without its line feed, tabs
kept; SYSLOG_IDENTIFIER=analyse_signal_2, a _PID, times one millisecond
apart, on one fixed host and boot).

The journal is written by systemd's own tools, not imitated: the entries go
in journal export format to systemd-journal-remote, which writes a journal
file inside the caller's work folder, and journalctl reads that file back in
its default short output, with --all, and with -o cat. No journald runs and
nothing is left running. systemd-journal-remote (Debian package
systemd-journal-remote) is not on PATH: Debian puts it in /lib/systemd;
journalctl comes with systemd.
"""
import os
import subprocess

from harness import program_path

IDENTIFIER = "analyse_signal_2"
PID = 1234
HOSTNAME = "testhost"
START_US = 1704301200000000  # 2024-01-03 17:00:00 UTC
BOOT_ID = "5e1f0c2a9b3d4e6f8a7b6c5d4e3f2a1b"
MACHINE_ID = "0f1e2d3c4b5a69788796a5b4c3d2e1f0"


def export_stream(report):
    """The report's lines as journal entries in export format, MESSAGE as
    KEY=value (a line has no line feed, so it needs no binary form; and
    systemd-journal-remote drops a zero-length binary field, which would leave
    an empty line's entry without MESSAGE, and journalctl would not show it)."""
    lines = report.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    entries = []
    for i, line in enumerate(lines):
        fields = (f"__REALTIME_TIMESTAMP={START_US + 1000 * i}\n"
                  f"__MONOTONIC_TIMESTAMP={5000000 + 1000 * i}\n"
                  f"_BOOT_ID={BOOT_ID}\n_MACHINE_ID={MACHINE_ID}\n_HOSTNAME={HOSTNAME}\n"
                  f"_TRANSPORT=stdout\nPRIORITY=6\nSYSLOG_FACILITY=3\n"
                  f"SYSLOG_IDENTIFIER={IDENTIFIER}\n_PID={PID}\n_UID=0\n_GID=0\n"
                  f"_COMM={IDENTIFIER}\n_SYSTEMD_UNIT={IDENTIFIER}.service\n").encode()
        entries.append(fields + b"MESSAGE=" + line + b"\n")
    return b"\n".join(entries) + b"\n"


def journal_outputs(report, work):
    """{"short", "all", "cat"}: journalctl's output, as bytes, for a journal
    file made in `work` (an empty temporary folder) from `report`'s lines."""
    remote = program_path("systemd-journal-remote")
    journal = os.path.join(work, "analyse_signal_2.journal")
    subprocess.run([remote, f"--output={journal}", "-"], input=export_stream(report),
                   capture_output=True, timeout=60, check=True)
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", SYSTEMD_COLORS="0")
    base = ["journalctl", "--no-pager", "--utc", "--file", journal]
    options = {"short": [], "all": ["--all"], "cat": ["-o", "cat"]}
    return {name: subprocess.run(base + extra, capture_output=True, timeout=60,
                                 check=True, env=env).stdout
            for name, extra in options.items()}
