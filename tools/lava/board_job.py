#!/usr/bin/env python3
"""A LAVA job for a board preset: the device dictionary and the job that
boot one of the preset's images under QEMU and judge its console with
report_check, whose verdict is the job's test case.

Usage: board_job.py PRESET IMAGE --report-check FILE --out DIR
                    [--table signal_N] [--timeout SECONDS]

PRESET is a board preset (tools/board_presets.py), IMAGE the image to boot,
e.g. build/cortex-m3/analyse_signal_2. Writes DIR/device.yaml and
DIR/job.yaml, to run with

    lava-run --job-id ID --output-dir DIR/output --device DIR/device.yaml DIR/job.yaml

The QEMU command is the board's own (boards/<board>/board.cmake, through
cmake/BoardSettings.cmake, as the board's tests run it). The expected
report is that of --table, by default the table the image's name gives
(analyse_signal_2: signal_2), so an image built for the wrong table fails.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import board_presets  # noqa: E402

# The lines console_check.py writes around its verdict, which the job's
# monitor reads; a result of pass or fail is LAVA's.
START = "report_check start: "
VERDICT = (r"report_check exit status (?P<measurement>\d+) \((?P<result>identical|different|not a report)\) "
           r"(?P<test_case_id>\S+): (?P<units>[^\r\n]*)\r?\n")
END = "report_check done"
RESULTS = {"identical": "pass", "different": "fail", "not a report": "fail"}


def board_of(preset):
    kinds = board_presets.load(os.path.join(ROOT, "CMakePresets.json"))
    boards = dict(board_presets.board_presets(kinds))
    if preset not in boards:
        raise SystemExit(f"board_job.py: {preset} is not a board preset (tools/board_presets.py lists them)")
    return boards[preset]


def board_emulator(board):
    """The board's QEMU command (the image's -kernel last, without the path)
    and the lines its emulator writes to standard error by itself."""
    with tempfile.TemporaryDirectory() as scratch:
        listing = os.path.join(scratch, "emulator.txt")
        subprocess.run(["cmake", f"-DANALYSER_BOARD={board}", f"-DOUTPUT={listing}", "-P",
                        os.path.join(HERE, "board_emulator.cmake")], check=True, cwd=scratch)
        with open(listing) as f:
            lines = f.read().split("\n")
    split = lines.index("--")
    words, stderr_lines = lines[:split], [line for line in lines[split + 1:] if line]
    if len(words) < 2 or not words[0].startswith("qemu-system-") or words[-1] != "-kernel":
        raise SystemExit(f"board_job.py: boards/{board}: not a QEMU command that ends in -kernel: {words}")
    return words[:-1], stderr_lines


def quoted(word):
    """LAVA joins the boot command with spaces and pexpect splits it again,
    shell-like: words with blanks or quotes keep their shape quoted."""
    return shlex.quote(word)


def flow(words):
    return "[" + ", ".join(yaml_string(w) for w in words) + "]"


def yaml_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def device_dictionary(command, options, arch):
    # The dispatcher ships no device-type templates (the server renders them):
    # this is the rendered form, with the constants the dispatcher asks for.
    return f"""\
# A QEMU board for lava-run, written by tools/lava/board_job.py.
available_architectures: [{arch}]
constants:
  failure_retry: 1
  boot_retry: 1
  spawn_maxread: 4092
actions:
  deploy:
    methods:
      image: {{}}
  boot:
    connections:
      serial:
    methods:
      qemu:
        parameters:
          command: {yaml_string(command)}
          options: {flow(options)}
timeouts:
  actions: {{}}
  connections: {{}}
"""


def job_definition(name, image, arch, timeout):
    minutes = max(1, -(-int(timeout) // 60) + 1)
    return f"""\
# report_check's verdict on the console of {name}, as a LAVA test case.
job_name: {yaml_string(name)}
device_type: qemu
visibility: public
priority: medium
context:
  arch: {arch}
timeouts:
  job: {{minutes: {minutes + 1}}}
  action: {{minutes: {minutes}}}
actions:
- deploy:
    to: tmpfs
    images:
      kernel:
        url: {yaml_string("file://" + os.path.abspath(image))}
        image_arg: "-kernel {{kernel}}"
- boot:
    method: qemu
    media: tmpfs
    timeout: {{minutes: {minutes}}}
- test:
    timeout: {{minutes: {minutes}}}
    monitors:
    - name: report_check
      start: {yaml_string(START)}
      end: {yaml_string(END)}
      pattern: {yaml_string(VERDICT)}
      fixupdict: {{identical: pass, different: fail, "not a report": fail}}
"""


def write_job(preset, image, checker, out, table=None, timeout=60):
    """Writes out/device.yaml and out/job.yaml; returns the test case's name."""
    board = board_of(preset)
    qemu, allowed_stderr = board_emulator(board)
    program = os.path.basename(image)
    if table is None:
        named = re.search(r"signal_\d", program)
        if not named:
            raise SystemExit(f"board_job.py: {program}: no table in its name, give --table")
        table = named.group(0)
    case = f"{program}.{preset}"
    check_options = ["--table", table, "--timeout", str(timeout)]
    for line in allowed_stderr:
        check_options += ["--allow-stderr", line]
    options = [os.path.join(HERE, "console_check.py"), case, os.path.abspath(checker), *check_options, "--", *qemu]
    arch = qemu[0][len("qemu-system-"):]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "device.yaml"), "w") as f:
        f.write(device_dictionary(sys.executable, [quoted(o) for o in options], arch))
    with open(os.path.join(out, "job.yaml"), "w") as f:
        f.write(job_definition(case, image, arch, timeout))
    return case


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("preset")
    parser.add_argument("image")
    parser.add_argument("--report-check", required=True, help="report_check built for this machine")
    parser.add_argument("--out", required=True, help="folder for device.yaml and job.yaml")
    parser.add_argument("--table", help="the expected report's table, signal_1 to signal_4")
    parser.add_argument("--timeout", type=float, default=60, help="report_check's time limit (seconds)")
    args = parser.parse_args()
    for path in (args.image, args.report_check):
        if not os.path.isfile(path):
            parser.error(f"{path}: no such file")
    print(write_job(args.preset, args.image, args.report_check, args.out, args.table, args.timeout))
    return 0


if __name__ == "__main__":
    sys.exit(main())
