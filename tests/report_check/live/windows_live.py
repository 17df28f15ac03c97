#!/usr/bin/env python3
"""report_check.exe under Wine on what only a live input shows: --run of
analyse_signal_2.exe and of a launcher that starts it and exits (cmd /c
start), a COM port that is a pseudo-terminal of this machine (the prefix's
dosdevices/comN link to it, as Wine maps ports), a port that is not there
or is taken, and Ctrl-C while reading.

Every case checks afterwards that no process of the test's Wine prefix that
runs one of the project's programs is left, by their command lines in /proc
(Wine shows a Windows process's command line there), not by trusting the
checker's own report.

What Wine cannot show: Windows' console sends Ctrl-C and Ctrl-Break to the
console's processes; here no console sends them, and Wine turns a SIGINT to
the process into the same CTRL_C_EVENT for its handler, so that is what the
Ctrl-C cases send. Ctrl-Break (CTRL_BREAK_EVENT) has no such way in under
Wine and is not tested; its handling is the same code path with another
number.

Usage: windows_live.py [--case NAME]... REPORT_CHECK_WINE BUILD_DIR REFERENCE_DIR
       windows_live.py --list
  REPORT_CHECK_WINE  the build's wrapper that starts report_check.exe under Wine
  BUILD_DIR          where analyse_signal_2.exe and the prefix (wine-prefix) are
"""
import fcntl
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, expect_output, list_cases, run_cases  # noqa: E402

OUR_PROGRAMS = ("analyse_signal_2", "analyse_signal_3", "report_check")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def prefix_processes(prefix):
    """(pid, command line) of every process of `prefix` that runs one of the
    project's programs."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except (FileNotFoundError, PermissionError, ProcessLookupError):
            continue
        if b"WINEPREFIX=" + prefix.encode() in environment and any(p + ".exe" in command for p in OUR_PROGRAMS):
            found.append((int(name), command))
    return found


class Port:
    """A pseudo-terminal that the prefix sees as COM`number`, its speed set
    to 9600 baud first so that the settings given back can be told."""

    def __init__(self, prefix, number):
        self.master, self.slave = os.openpty()
        settings = termios.tcgetattr(self.slave)
        settings[3] &= ~termios.ECHO
        settings[4] = settings[5] = termios.B9600
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        self.link = os.path.join(prefix, "dosdevices", f"com{number}")
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(os.ttyname(self.slave), self.link)

    def speed(self):
        return termios.tcgetattr(self.slave)[4]

    def wait_for_speed(self, speed, seconds=20):
        """Until the checker has set the port up (or the time passes)."""
        deadline = time.monotonic() + seconds
        while self.speed() != speed and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.speed() == speed

    def close(self):
        os.unlink(self.link)
        os.close(self.master)
        os.close(self.slave)


def finish(process, limit=30):
    """The checker's status and output once it has ended. Its output goes to
    a file, not a pipe: a process that Wine leaves behind may hold on to the
    checker's own standard output, and must not hold up the test."""
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure("report_check.exe did not end in time:\n" + output_of(process))
    return process.returncode, output_of(process)


def output_of(process):
    process.output.seek(0)
    out = process.output.read().decode("utf-8", "replace")
    process.output.close()
    return out


def all_cases(wrapper, build_dir, report):
    prefix = os.path.join(build_dir, "wine-prefix")
    analyser = windows_path(os.path.join(build_dir, "analyse_signal_2.exe"))
    checker = windows_path(os.path.join(build_dir, "report_check.exe"))
    crlf_report = report.replace(b"\n", b"\r\n")
    cases = Cases()

    def start(args):
        output = tempfile.TemporaryFile()
        process = subprocess.Popen([wrapper] + args, stdout=output, stderr=subprocess.STDOUT)
        process.output = output
        return process

    def run_analyser():
        status, out = finish(start(["--run", analyser]))
        expect_output(status, out, 0, ["result: identical", "(its standard output, read live)",
                                 "was still running and was ended with TerminateJobObject"])
    cases.add("run: analyse_signal_2.exe", run_analyser)

    def run_launcher():
        # cmd starts the analyser on the same output and exits at once: the
        # job still holds the analyser, and ends it.
        status, out = finish(start(["--run", "cmd", "/c", "start", "/b", analyser]))
        expect_output(status, out, 0, ["result: identical", "ended with exit status 0 and left 1 process(es) running",
                                 "ended with TerminateJobObject"])
    cases.add("run: a launcher that starts it and exits", run_launcher)

    def com_port_in_small_pieces():
        port = Port(prefix, 5)
        try:
            checker_process = start(["--baud", "115200", "--timeout", "30", "COM5"])
            if not port.wait_for_speed(termios.B115200):
                checker_process.kill()
                raise Failure("report_check.exe never set COM5 to 115200 baud: " + finish(checker_process)[1])
            for at in range(0, len(crlf_report), 7):
                os.write(port.master, crlf_report[at:at + 7])
                time.sleep(0.0005)
            status, out = finish(checker_process)
            expect_output(status, out, 0, ["capture: COM5 (read live, up to the TDH line)", "result: identical",
                                     "CR LF line ends", "live: TDH line"])
            if port.speed() != termios.B9600:
                raise Failure(f"the port was not given back its 9600 baud: speed code {port.speed()}")
        finally:
            port.close()
    cases.add("COM port: a report in small pieces, CR LF", com_port_in_small_pieces)

    def com_port_lower_case_and_device_name():
        for name in ("com5", "\\\\.\\COM5"):
            port = Port(prefix, 5)
            try:
                checker_process = start(["--timeout", "30", name])
                if not wait_raw(port):
                    checker_process.kill()
                    raise Failure(f"report_check.exe never set {name} up: " + finish(checker_process)[1])
                os.write(port.master, crlf_report)
                status, out = finish(checker_process)
                expect_output(status, out, 0, [f"capture: {name} (read live", "result: identical"])
            finally:
                port.close()
    cases.add("COM port: lower case and device path", com_port_lower_case_and_device_name)

    def help_names_com_ports():
        status, out = finish(start(["--help"]))
        expect_output(status, out, 0, ["a COM port by its name (COM3, com3, \\\\.\\COM12",
                                 "all in one job object"], ["SIGKILL"])
    cases.add("help names COM ports", help_names_com_ports)

    def com_port_not_there():
        # Wine links com1, com2, ... to the serial devices it finds; none has so high a number.
        status, out = finish(start(["COM199"]))
        expect_output(status, out, 2, ["COM199: cannot open: there is no port COM199 on this machine"], ["result:"])
    cases.add("COM port: not there", com_port_not_there)

    def com_port_taken():
        port = Port(prefix, 5)
        first = start(["--timeout", "20", "COM5"])
        try:
            if not port.wait_for_speed(termios.B9600) or not wait_raw(port):
                raise Failure("the first report_check.exe never set COM5 up")
            status, out = finish(start(["--timeout", "2", "COM5"]))
            if "COM5: cannot open: the port is taken, another program has it open" in out:
                expect_output(status, out, 2, [])
            else:
                # Windows refuses a second open of a port (ERROR_ACCESS_DENIED),
                # Wine opens it again; what can be checked is that the second
                # checker ends at its time limit and says nothing came.
                print("  note: Wine opened COM5 a second time, where Windows refuses with ERROR_ACCESS_DENIED; "
                      "the message for a port that is taken cannot be shown under Wine")
                expect_output(status, out, 2, ["COM5: nothing readable arrived in 2 s"])
        finally:
            first.kill()
            first.wait()
            first.output.close()
            port.close()
    cases.add("COM port: taken by another program", com_port_taken)

    def ctrl_c_while_reading_a_port():
        port = Port(prefix, 5)
        try:
            checker_process = start(["--baud", "115200", "--timeout", "30", "COM5"])
            if not port.wait_for_speed(termios.B115200):
                checker_process.kill()
                raise Failure("report_check.exe never set COM5 up: " + finish(checker_process)[1])
            # The checker clears what the port received before it set it up:
            # the report part goes once that is done, and Ctrl-C once the
            # checker has read it.
            time.sleep(1.0)
            os.write(port.master, crlf_report[:3000])
            deadline = time.monotonic() + 10
            while unread(port.slave) > 0 and time.monotonic() < deadline:
                time.sleep(0.02)
            time.sleep(0.5)
            checker_process.send_signal(signal.SIGINT)
            status, out = finish(checker_process)
            # What was read is judged: a report cut short where Ctrl-C came.
            expect_output(status, out, 1, ["live: interrupted by SIGINT (Ctrl-C) before the TDH line came",
                                     "where the read was interrupted by SIGINT (Ctrl-C)", "result: different"])
            if port.speed() != termios.B9600:
                raise Failure(f"after Ctrl-C the port was not given back its 9600 baud: speed code {port.speed()}")
        finally:
            port.close()
    cases.add("Ctrl-C while reading a COM port", ctrl_c_while_reading_a_port)

    def ctrl_c_while_running():
        # The command is a second report_check.exe waiting on a silent port:
        # it writes nothing until it is ended, which the first must do.
        port = Port(prefix, 6)
        try:
            checker_process = start(["--run", checker, "--timeout", "60", "COM6"])
            if not wait_raw(port):
                checker_process.kill()
                raise Failure("the command never opened COM6: " + finish(checker_process)[1])
            checker_process.send_signal(signal.SIGINT)
            status, out = finish(checker_process)
            expect_output(status, out, 2, ["interrupted by SIGINT (Ctrl-C) before any banner came",
                                     "was still running and was ended with"])
        finally:
            port.close()
    cases.add("Ctrl-C while running a command", ctrl_c_while_running)
    return cases


def unread(fd):
    """The bytes waiting in the terminal's input queue."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wait_raw(port, seconds=20):
    """Until the port's line is in raw mode, as the checker sets it."""
    deadline = time.monotonic() + seconds
    while termios.tcgetattr(port.slave)[3] & termios.ICANON:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("report_check_wine", ".", b""))
    if len(rest) != 3:
        sys.exit(__doc__)
    wrapper, build_dir, reference_dir = rest
    with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
        report = f.read()
    prefix = os.path.join(os.path.abspath(build_dir), "wine-prefix")

    def no_process_left():
        deadline = time.monotonic() + 5
        while prefix_processes(prefix) and time.monotonic() < deadline:
            time.sleep(0.05)
        left = prefix_processes(prefix)
        for pid, _ in left:
            os.kill(pid, signal.SIGKILL)
        return [f"left running in the prefix: pid {pid}, {command}" for pid, command in left]

    return 1 if run_cases(all_cases(wrapper, os.path.abspath(build_dir), report), chosen,
                          after_each=no_process_left) else 0


if __name__ == "__main__":
    sys.exit(main())
