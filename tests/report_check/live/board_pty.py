#!/usr/bin/env python3
"""report_check reading a board's console as a serial device, the way a user
reads a real board on a USB serial adapter.

Usage: board_pty.py [--wine-port PREFIX COMn] REPORT_CHECK EXPECTED [--] EMULATOR... IMAGE

With --wine-port, REPORT_CHECK is report_check.exe's wrapper under Wine and
reads the board as Windows names a port: PREFIX's dosdevices/comn is linked
to the pseudo-terminal, as Wine maps its COM ports, and the checker is given
COMn.

EMULATOR... is the board's QEMU command with its UART on standard output
(`-serial stdio`) and no monitor (`-monitor none`), as the toolchain runs an
image. Here the UART becomes a pseudo-terminal (`-serial pty`) and the
monitor a Unix socket, and the board starts halted (`-S`): QEMU drops what
the board writes while nobody has the pseudo-terminal open, so the board is
let run only once `report_check DEVICE --baud 115200` has the device open
and has set its line up, as a board is reset only once its console is open.
report_check must find the report identical (its TDH line EXPECTED's) and
give the line its settings back; the board must still be running; then QEMU
is ended by its PID and must be gone.
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Failure, Monitor, end_process, raw_8n1_at_115200, read_back, running  # noqa: E402

STARTUP = 10.0   # seconds QEMU may take to name its pseudo-terminal
CHECK_LIMIT = 20  # report_check's --timeout; a report takes well under 1 s


def replace_option(command, option, old, new):
    spots = [i for i in range(len(command) - 1) if command[i] == option and command[i + 1] == old]
    if len(spots) != 1:
        raise Failure(f"the emulator command has {len(spots)} '{option} {old}', want exactly one: {' '.join(command)}")
    command[spots[0] + 1] = new


def board_command(emulator_and_image, monitor_path):
    command = list(emulator_and_image)
    if not os.path.basename(command[0]).startswith("qemu-system-"):
        raise Failure(f"not a QEMU board: {' '.join(command)}")
    replace_option(command, "-serial", "stdio", "pty")
    replace_option(command, "-monitor", "none", f"unix:{monitor_path},server=on,wait=off")
    return [command[0], "-S"] + command[1:]


def line_settings(device):
    """The device's settings, read through a descriptor of our own that is
    closed again at once (report_check must be the one reading)."""
    fd = os.open(device, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)
    finally:
        os.close(fd)


def dcb_part(settings):
    """What of a terminal's settings a Windows DCB holds."""
    iflag, _, cflag, _, ispeed, ospeed, _ = settings
    return (ispeed, ospeed, cflag & (termios.CSIZE | termios.PARENB | termios.PARODD | termios.CSTOPB |
                                     termios.CRTSCTS), iflag & (termios.IXON | termios.IXOFF))


def has_open(pid, device):
    try:
        names = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for name in names:
        try:
            if os.readlink(f"/proc/{pid}/fd/{name}") == device:
                return True
        except FileNotFoundError:
            pass
    return False


def board_device(qemu, qemu_err):
    """The pseudo-terminal that QEMU names on its standard output as it
    starts; it must be a terminal."""
    said = b""
    deadline = time.monotonic() + STARTUP
    while b"\n" not in said:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([qemu.stdout], [], [], max(0.0, left))
        chunk = os.read(qemu.stdout.fileno(), 4096) if ready else b""
        if not chunk:
            raise Failure(f"QEMU never named its pseudo-terminal ({'ended' if ready else 'time limit'}); "
                          f"output {said!r}, errors {read_back(qemu_err)!r}")
        said += chunk
    found = re.match(rb"char device redirected to (/dev/pts/\d+) \(label serial0\)\n", said)
    if not found:
        raise Failure(f"unexpected first line from QEMU: {said!r}")
    device = found.group(1).decode()
    fd = os.open(device, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    is_terminal = os.isatty(fd)
    os.close(fd)
    if not is_terminal:
        raise Failure(f"{device} is not a terminal")
    return device


def halted_with_line_to_set(monitor, device):
    """The board halted, and the line not yet as report_check sets it; its
    settings then."""
    if monitor.status() != "paused":
        raise Failure("the board is not halted: what it writes before the device is open would be lost")
    found = line_settings(device)
    if raw_8n1_at_115200(found):
        raise Failure(f"{device} is already raw 8N1 at 115200 baud: the case would not show report_check "
                      "setting the line up")
    return found


def wait_for_line_set_up(checker, device, out_file, err_file, by_wine=False):
    # Under Wine the device may be held by the Wine server rather than the
    # process: the line's settings alone tell that the checker set it up.
    deadline = time.monotonic() + 20
    while not ((by_wine or has_open(checker.pid, device)) and raw_8n1_at_115200(line_settings(device))):
        if time.monotonic() > deadline or checker.poll() is not None:
            seen = line_settings(device)
            end_process(checker, grace=10)
            raise Failure(f"report_check never had {device} open and set up (raw 8N1, 115200 baud); "
                          f"settings {seen[:6]}:\n{read_back(out_file)}{read_back(err_file)}")
        time.sleep(0.005)


def check_verdict(status, out, err, tdh, device):
    problems = []
    if status != 0:
        problems.append(f"report_check's exit status {status}, want 0")
    for text in ("result: identical", f"TDH line              identical: {tdh}",
                 f"capture: {device} (read live, up to the TDH line)"):
        if text not in out:
            problems.append(f"missing {text!r}")
    if err:
        problems.append("report_check wrote to standard error")
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + l + "\n" for l in (out + err).splitlines()))


def check(report_check, expected, emulator_and_image, work, wine_port=None):
    with open(expected, "rb") as f:
        tdh = f.read().splitlines()[-1].decode()
    monitor_path = os.path.join(work, "monitor")
    command = board_command(emulator_and_image, monitor_path)
    qemu_err = tempfile.TemporaryFile()
    qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=qemu_err)
    checker = None
    monitor = None
    passed = False
    links = []
    try:
        device = board_device(qemu, qemu_err)
        monitor = Monitor(monitor_path, limit=STARTUP)
        found_settings = halted_with_line_to_set(monitor, device)

        port = device
        if wine_port is not None:
            prefix, port = wine_port
            link = os.path.join(prefix, "dosdevices", port.lower())
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(device, link)
            links.append(link)
        out_file, err_file = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        checker = subprocess.Popen([report_check, port, "--baud", "115200", "--timeout", str(CHECK_LIMIT)],
                                   stdin=subprocess.DEVNULL, stdout=out_file, stderr=err_file)
        wait_for_line_set_up(checker, device, out_file, err_file, wine_port is not None)

        monitor.answer("cont")
        started = time.monotonic()
        if monitor.status() != "running":
            raise Failure("the board did not start on 'cont'")
        try:
            checker.wait(timeout=CHECK_LIMIT + 10)
        except subprocess.TimeoutExpired:
            raise Failure(f"report_check still running {CHECK_LIMIT + 10} s after the board started")
        verdict_after = time.monotonic() - started
        out = read_back(out_file)
        check_verdict(checker.returncode, out.replace("\r\n", "\n"), read_back(err_file), tdh, port)
        given_back = line_settings(device)
        if wine_port is not None:
            # Windows knows a port by its DCB: speed, byte size, parity, stop
            # bits, flow control; Wine sets those on the terminal and leaves
            # the rest of its settings (canonical mode, echo) as it made
            # them. What a Windows program can give back is compared.
            print("  note: under Wine only the settings a DCB holds are compared (speed, 8N1, flow control)")
            given_back, found_settings = dcb_part(given_back), dcb_part(found_settings)
        if given_back != found_settings:
            raise Failure(f"report_check did not give {device} its settings back: "
                          f"{given_back}, found {found_settings}")
        if qemu.poll() is not None or monitor.status() != "running":
            raise Failure("the board did not stay running after its report (a fault ends the emulation)")
        print(out, end="")
        print(f"ok   {device}: verdict {verdict_after:.2f} s after the board started")
        passed = True
    finally:
        for link in links:
            os.unlink(link)
        if checker is not None and checker.poll() is None:
            checker.kill()
            checker.wait()
        if monitor is not None:
            monitor.close()
        problems = [] if end_process(qemu) else [f"QEMU (pid {qemu.pid}) ignored SIGTERM for 5 s and was killed"]
        qemu.stdout.close()
        for pid, what in ((qemu.pid, "QEMU"), (checker.pid if checker else None, "report_check")):
            if pid is not None and running(pid):
                problems.append(f"{what} (pid {pid}) is still running")
        if problems:
            # Reported even when the case failed before, which it then names first.
            print("FAIL " + "; ".join(problems))
            if passed:
                raise Failure("; ".join(problems))


def main():
    argv = sys.argv[1:]
    wine_port = None
    if argv[:1] == ["--wine-port"] and len(argv) >= 3:
        wine_port = (argv[1], argv[2])
        argv = argv[3:]
    if len(argv) > 2 and argv[2] == "--":
        del argv[2]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with tempfile.TemporaryDirectory(prefix="board_pty.") as work:
            check(argv[0], argv[1], argv[2:], work, wine_port)
    except Failure as failure:
        print(f"FAIL {' '.join(argv[2:])}: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
