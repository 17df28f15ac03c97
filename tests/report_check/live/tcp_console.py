#!/usr/bin/env python3
"""report_check reading a console served on a TCP socket: `tcp:HOST:PORT` as
a capture, and `--console tcp:HOST:PORT` for the command of --run. Real
sockets on the loopback address only, on ports chosen free at run time; the
servers are this script's own (a thread that sends a report and then keeps
the connection open, as an idle board's console does), a command that
serves its console, and Debian's ser2net in telnet mode on a pseudo-terminal.
Each case checks that the checker closed the connection (the server saw its
end) and that nothing it started is left running.

Usage: tcp_console.py host [--case NAME]... REPORT_CHECK REFERENCE_DIR
       tcp_console.py windows [--case NAME]... REPORT_CHECK_WINE REFERENCE_DIR WINE_PREFIX
       tcp_console.py {host|windows} --list
  host     every case, REPORT_CHECK the Linux build's; this script the
           subreaper of all, so that whatever is left shows as its child
  windows  the cases a Windows build runs under Wine (REPORT_CHECK_WINE its
           wrapper), each then checked to leave no report_check.exe that it
           started running in WINE_PREFIX (Wine's own services stay, as they
           do between programs, and other tests' checkers may share the
           prefix): Wine starts no program of this system, so --console and
           ser2net's pseudo-terminal are the host's alone
"""
import json
import os
import select
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import (Cases, Failure, adopt_orphans, case_options, end_children_left, end_process,  # noqa: E402
                     list_cases, program_path, raw_8n1_at_115200, read_back, read_pid_file, require_gone,
                     run_cases, with_pid_file)

PROMPT = 3.0   # seconds a verdict may take once its report is in (Wine starts slowly)
LIMIT = 20     # report_check's --timeout where a case does not test it
IAC = b"\xff"
# What the command that serves its console prints first: more than a pipe
# holds, so that it listens only once the checker has read it.
CHATTER = b"probe server 1.0: scanning for a target...\n" * 2000


def free_port():
    """A loopback port that nobody listens on now: bound, then let go."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ConsoleServer:
    """A console on a free loopback port: once a client connects, sends each
    of `pieces` a few milliseconds apart, then keeps the connection open,
    reading, until the client ends it; `eof_at` is when it saw that end."""

    def __init__(self, pieces, on_accept=lambda: None):
        self.on_accept = on_accept
        self.seen_on_accept = None
        self.client = None
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.pieces = pieces
        self.eof_at = None
        self.problem = None
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        try:
            self.listener.settimeout(LIMIT + 10)
            client, _ = self.listener.accept()
            self.seen_on_accept = self.on_accept()
            self.client = client
            with client:
                for piece in self.pieces:
                    client.sendall(piece)
                    time.sleep(0.002)
                client.settimeout(LIMIT + 10)
                while client.recv(4096):
                    pass
                self.eof_at = time.monotonic()
        except OSError as error:
            self.problem = f"the server: {error}"

    def peer_closed_now(self):
        """Whether the client's end of the connection has reached the server
        by now (a look that takes nothing from the connection)."""
        try:
            return bool(select.select([self.client], [], [], 0)[0]) and self.client.recv(1, socket.MSG_PEEK) == b""
        except (OSError, TypeError, ValueError):
            # Closed here, which the server does only after the end came.
            return self.client is not None

    def closed_by(self, ended, what="the checker"):
        """The connection's end seen by the time `what` ended (`ended`)."""
        self.thread.join(timeout=PROMPT)
        self.listener.close()
        if self.problem:
            raise Failure(self.problem)
        if self.eof_at is None or self.eof_at > ended + 0.5:
            raise Failure(f"{what} ended, but the server saw no end of the connection")


STARTED = []  # the PIDs of the checkers that the cases started


def run_checker(checker, *args, limit=LIMIT + 10):
    """report_check with `args`: (exit status, its output, seconds taken)."""
    began = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([checker, *args], stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        STARTED.append(proc.pid)
        try:
            proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            end_process(proc)
            raise Failure(f"report_check {' '.join(args)} still running after {limit} s")
        return proc.returncode, (read_back(out) + read_back(err)).replace("\r\n", "\n"), time.monotonic() - began


def expect(result, status, texts=(), absent=(), within=None):
    got, out, seconds = result
    problems = [f"exit status {got}, want {status}"] if got != status else []
    problems += [f"missing {t!r}" for t in texts if t not in out]
    problems += [f"unexpected {t!r}" for t in absent if t in out]
    if within is not None and seconds > within:
        problems.append(f"took {seconds:.2f} s, want under {within} s")
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + line + "\n" for line in out.splitlines()))
    print(f"  {seconds:.2f} s")


def in_lines(data, size=700):
    return [data[at:at + size] for at in range(0, len(data), size)]


# --------------------------------------------------------------------------
# The cases.

def read_report(reference_dir):
    with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
        return f.read()


def identical_to(report):
    return ["result: identical", f"TDH line              identical: {report.splitlines()[-1].decode()}"]


def tcp_in_json(path, **want):
    """The JSON verdict's live.tcp, failed unless its members hold `want`."""
    with open(path) as f:
        tcp = json.load(f)["live"]["tcp"]
    if tcp is None or any(tcp.get(name, "absent") != value for name, value in want.items()):
        raise Failure(f"JSON: live.tcp is {tcp}, want {want}")
    return tcp


def make_cases(checker, reference_dir, work):
    cases = Cases()

    def read_from(pieces, *options, status=0, texts=(), absent=(), within=PROMPT):
        server = ConsoleServer(pieces)
        address = f"127.0.0.1:{server.port}"
        result = run_checker(checker, *options, f"tcp:{address}")
        ended = time.monotonic()
        texts = [t.replace("ADDRESS", address) for t in texts]
        if status != 2:
            texts.append(f"capture: tcp:{address} (read live, up to the TDH line)")
        expect(result, status, texts, absent, within)
        server.closed_by(ended)

    def identical_then_closed():
        report = read_report(reference_dir)
        read_from(in_lines(report), texts=identical_to(report) + ["live: read over TCP from ADDRESS;"],
                  absent=["telnet negotiation"])
    cases.add("tcp: identical, then the connection closed", identical_then_closed)

    def each_closed_after_its_read():
        # One run, two consoles: the first connection must be closed once
        # its report is read, not when the checker exits.
        report = read_report(reference_dir)
        first = ConsoleServer(in_lines(report))
        second = ConsoleServer(in_lines(report), on_accept=first.peer_closed_now)
        result = run_checker(checker, f"tcp:127.0.0.1:{first.port}", f"tcp:127.0.0.1:{second.port}")
        ended = time.monotonic()
        expect(result, 0, ["2 captures: 2 identical"], within=PROMPT)
        first.closed_by(ended)
        second.closed_by(ended)
        if not second.seen_on_accept:
            raise Failure("the first console's connection stayed open while the second was read")
    cases.add("tcp: two consoles, each closed after its read", each_closed_after_its_read)

    def telnet_negotiation_taken_out():
        # A server's negotiation before the report, within it and a 0xFF of
        # the console's own, escaped, in a line before the banner.
        report = read_report(reference_dir)
        negotiation = [IAC + b"\xfb\x01", IAC + b"\xfd\x03", IAC + b"\xfa\x18\x01" + IAC + b"\xf0", IAC + b"\xf1"]
        lines = report.splitlines(keepends=True)
        pieces = [negotiation[0] + negotiation[1] + b"boot \xff\xff ok\r\n", b"".join(lines[:200]),
                  negotiation[2], b"".join(lines[200:400]) + negotiation[3], b"".join(lines[400:])]
        removed = sum(len(n) for n in negotiation) + 1
        verdict = os.path.join(work, "telnet.json")
        read_from(pieces, "--json", verdict,
                  texts=identical_to(report) + [f"live: telnet negotiation removed: {removed} bytes"])
        tcp_in_json(verdict, telnet_bytes=removed, connect_seconds=None, stdout_bytes=0)
    cases.add("tcp: telnet negotiation taken out", telnet_negotiation_taken_out)

    def cut_short_falls_quiet():
        half = b"".join(read_report(reference_dir).splitlines(keepends=True)[:270])
        read_from([half], "--quiet-after", "1", status=1,
                  texts=["live: nothing came for 1 s before the TDH line (--quiet-after)"], within=1 + PROMPT)
    cases.add("tcp: a report cut short falls quiet", cut_short_falls_quiet)

    def nothing_within_time_limit():
        read_from([], "--timeout", "1", status=2, texts=["tcp:ADDRESS: nothing readable arrived in 1 s"],
                  within=1 + PROMPT)
    cases.add("tcp: nothing within the time limit", nothing_within_time_limit)

    def refused():
        port = free_port()
        expect(run_checker(checker, f"tcp:127.0.0.1:{port}"), 2,
               [f"tcp:127.0.0.1:{port}: cannot connect to 127.0.0.1:{port}: "], within=PROMPT)
    cases.add("tcp: refused", refused)

    def not_an_address():
        for text in ("tcp:127.0.0.1", "tcp::4321", "tcp:127.0.0.1:0", "tcp:127.0.0.1:65536", "tcp:localhost:http"):
            expect(run_checker(checker, text), 2, [f"{text}: not a TCP address: want tcp:HOST:PORT"])
        expect(run_checker(checker, "--console", "127.0.0.1:4321", "--run", "true"), 2,
               ["--console wants tcp:HOST:PORT"])
        expect(run_checker(checker, "--console", f"tcp:127.0.0.1:{free_port()}", "-"), 2,
               ["--console applies to --run only"])
    cases.add("tcp: not an address", not_an_address)
    return cases


def host_cases(checker, reference_dir, work):
    cases = make_cases(checker, reference_dir, work)

    def console_command(port, *how):
        pid_path = os.path.join(work, f"server.{port}.pid")
        return pid_path, with_pid_file(pid_path, sys.executable, os.path.abspath(__file__), "serve", str(port),
                                       os.path.join(reference_dir, "analyse_signal_2.txt"), *how)

    def run_with_console():
        port = free_port()
        pid_path, command = console_command(port, "--listen-after", "0.3")
        verdict = os.path.join(work, "console.json")
        result = run_checker(checker, "--json", verdict, "--console", f"tcp:127.0.0.1:{port}", "--run", *command)
        expect(result, 0, ["result: identical", f"(its console on tcp:127.0.0.1:{port}, read live)",
                           f"live: read over TCP from 127.0.0.1:{port}, connected ",
                           f"run: {len(CHATTER)} byte(s) on standard output, not its console (--console): read "
                           "and dropped",
                           "was still running and was ended with SIGTERM"], within=0.3 + PROMPT)
        require_gone(read_pid_file(pid_path), "the console's server")
        tcp = tcp_in_json(verdict, address=f"127.0.0.1:{port}", telnet_bytes=0, stdout_bytes=len(CHATTER))
        if not 0.3 <= (tcp["connect_seconds"] or 0) < 0.3 + PROMPT:
            raise Failure(f"JSON: connected after {tcp['connect_seconds']} s, the server listening after 0.3 s")
    cases.add("console: --run of a command that serves its console", run_with_console)

    def never_listens():
        port = free_port()
        pid_path, command = console_command(port, "--fail")
        expect(run_checker(checker, "--console", f"tcp:127.0.0.1:{port}", "--run", *command), 2,
               [f"cannot connect to 127.0.0.1:{port}: Connection refused; the command ended by itself, with exit "
                "status 1, before it accepted the connection; its standard error began: cannot bind"],
               within=PROMPT)
        require_gone(read_pid_file(pid_path), "the command")
    cases.add("console: the command ends without listening", never_listens)

    def no_listener_in_time():
        port = free_port()
        pid_path, command = console_command(port, "--listen-after", "3600")
        expect(run_checker(checker, "--timeout", "1", "--console", f"tcp:127.0.0.1:{port}", "--run", *command), 2,
               [f"cannot connect to 127.0.0.1:{port}: Connection refused (tried for 1 s, the time limit)"],
               within=1 + PROMPT)
        require_gone(read_pid_file(pid_path), "the command")
    cases.add("console: nobody listens within the time limit", no_listener_in_time)

    cases.add("ser2net: telnet mode on a pseudo-terminal",
              lambda: through_ser2net(checker, read_report(reference_dir), work), needs=["ser2net"])
    return cases


# --------------------------------------------------------------------------
# ser2net.

def ser2net_config(work, port, device):
    path = os.path.join(work, f"ser2net.{port}.yaml")
    with open(path, "w") as f:
        f.write("connection: &console\n"
                f"  accepter: telnet,tcp,127.0.0.1,{port}\n"
                f"  connector: serialdev,{device},115200n81,local\n")
    return path


def start_ser2net(work, device):
    """ser2net in the foreground (-d), on a free port; (process, port) once
    it listens."""
    port = free_port()
    proc = subprocess.Popen([program_path("ser2net"), "-d", "-u", "-P", os.path.join(work, f"ser2net.{port}.pid"),
                             "-c", ser2net_config(work, port, device)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            if time.monotonic() > deadline or proc.poll() is not None:
                end_process(proc)
                raise Failure(f"ser2net never listened on 127.0.0.1:{port}")
            time.sleep(0.02)


def greeting_length(port):
    """What ser2net sends a client that answers nothing before any byte of
    the console: its telnet negotiation alone, counted."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        got = b""
        while select.select([s], [], [], 0.5)[0]:
            chunk = s.recv(4096)
            if not chunk:
                break
            got += chunk
    if not got.startswith(IAC):
        raise Failure(f"ser2net's greeting is no telnet negotiation: {got[:40]!r}")
    return len(got)


def through_ser2net(checker, report, work):
    master, slave = os.openpty()
    device = os.ttyname(slave)
    proc, port = start_ser2net(work, device)
    try:
        removed = greeting_length(port) + 1  # and the console's own 0xFF, escaped
        time.sleep(0.2)  # ser2net lets the device go once the client has gone
        # At another speed, so that the line set up shows ser2net opening it
        # for the checker.
        settings = termios.tcgetattr(slave)
        settings[4] = settings[5] = termios.B9600
        termios.tcsetattr(slave, termios.TCSANOW, settings)
        with tempfile.TemporaryFile() as out:
            began = time.monotonic()
            checker_proc = subprocess.Popen([checker, "--timeout", str(LIMIT), f"tcp:127.0.0.1:{port}"],
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            # The console's bytes once ser2net has the device open and set up,
            # as a board is reset once its console is.
            deadline = time.monotonic() + 10
            while not raw_8n1_at_115200(termios.tcgetattr(slave)):
                if time.monotonic() > deadline or checker_proc.poll() is not None:
                    end_process(checker_proc)
                    raise Failure("ser2net never opened and set up the pseudo-terminal:\n" + read_back(out))
                time.sleep(0.005)
            for piece in [b"boot \xff ok\r\n"] + in_lines(report, 64):
                os.write(master, piece)
            try:
                checker_proc.wait(timeout=LIMIT + 5)
            except subprocess.TimeoutExpired:
                end_process(checker_proc)
                raise Failure("report_check still running after the report")
            result = (checker_proc.returncode, read_back(out).replace("\r\n", "\n"), time.monotonic() - began)
        expect(result, 0, identical_to(report) + [f"live: read over TCP from 127.0.0.1:{port};",
                           f"live: telnet negotiation removed: {removed} bytes"], within=PROMPT)
        # ser2net takes the connection's end for its client gone: it lets
        # the device go, as it does for a client that hangs up.
        wait_for_device_closed(proc.pid, device)
    finally:
        problems = [] if end_process(proc) else ["ser2net ignored SIGTERM"]
        os.close(master)
        os.close(slave)
    if problems:
        raise Failure("; ".join(problems))


def wait_for_device_closed(pid, device, limit=5):
    deadline = time.monotonic() + limit
    while True:
        holding = []
        for name in os.listdir(f"/proc/{pid}/fd"):
            try:
                holding += [name] if os.readlink(f"/proc/{pid}/fd/{name}") == device else []
            except FileNotFoundError:
                pass
        if not holding:
            return
        if time.monotonic() > deadline:
            raise Failure(f"ser2net still has {device} open {limit} s after report_check ended: "
                          "it never saw the connection end")
        time.sleep(0.02)


# --------------------------------------------------------------------------
# The command that serves its console, for --console.

def serve(argv):
    """serve PORT REPORT [--listen-after SECONDS | --fail]: chatter on
    standard output, then the report to the first client on 127.0.0.1:PORT,
    then idle, the connection open, until ended (the checker ends it before
    it closes the connection, so that a server that quits when its client
    goes is not taken for a port that stopped). --fail: a line on standard
    error, exit status 1."""
    port, path = int(argv[0]), argv[1]
    if "--fail" in argv:
        os.write(2, b"cannot bind: Address already in use\n")
        return 1
    os.write(1, CHATTER)
    time.sleep(float(argv[argv.index("--listen-after") + 1]) if "--listen-after" in argv else 0)
    with open(path, "rb") as f:
        report = f.read()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    client, _ = listener.accept()
    client.sendall(report)
    while True:
        time.sleep(60)


def checkers_left(prefix):
    """A problem for each report_check.exe of the Wine prefix that a case
    started and that still runs."""
    from windows_live import prefix_processes
    left = [pid for pid, command in prefix_processes(prefix) if "report_check.exe" in command and pid in STARTED]
    STARTED.clear()
    return [f"report_check.exe left running: pid {', '.join(map(str, left))}"] if left else []


def main():
    if sys.argv[1:2] == ["serve"]:
        return serve(sys.argv[2:])
    host = sys.argv[1:2] == ["host"]
    listing, chosen, rest = case_options(sys.argv[2:])
    which = host_cases if host else make_cases
    if listing and sys.argv[1:2] in (["host"], ["windows"]):
        return list_cases(which("report_check", "reference", "work"))
    if len(rest) != (2 if host else 3) or sys.argv[1:2] not in (["host"], ["windows"]):
        print(__doc__, file=sys.stderr)
        return 2
    if host:
        adopt_orphans()
    after_each = end_children_left if host else lambda: checkers_left(rest[2])
    with tempfile.TemporaryDirectory(prefix="tcp_console.") as work:
        return 1 if run_cases(which(rest[0], rest[1], work), chosen, after_each=after_each) else 0


if __name__ == "__main__":
    sys.exit(main())
