"""What the live tests of report_check share: whether a process still runs,
whether a line is set up as the checker sets it, and a captured output read
back."""
import termios


def running(pid):
    """Alive and not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def raw_8n1_at_115200(settings):
    """termios settings as report_check --baud 115200 leaves them while it reads."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = settings
    return (ispeed == termios.B115200 and ospeed == termios.B115200 and cflag & termios.CSIZE == termios.CS8
            and not cflag & (termios.PARENB | termios.CSTOPB) and not lflag & (termios.ICANON | termios.ECHO))


def read_back(file):
    """The whole of a temporary file that a process wrote, as text."""
    file.seek(0)
    return file.read().decode("utf-8", "replace")
