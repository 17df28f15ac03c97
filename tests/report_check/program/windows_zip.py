#!/usr/bin/env python3
"""The ZIP for Windows users (cpack -G ZIP in the mingw64 build): made
afresh, unpacked into an empty folder, it holds the three programs and the
text, each program needs no DLL but Windows' own, and the unpacked
report_check.exe judges the unpacked analyse_signal_2.exe's report, run
under Wine, identical.

Usage: windows_zip.py [--case NAME]... CPACK BUILD_DIR OBJDUMP
       windows_zip.py --list
"""
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402

MEMBERS = {"analyse_signal_2.exe", "analyse_signal_3.exe", "report_check.exe", "README.txt"}
# What Windows itself provides; a DLL of the toolchain (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll) would have to lie beside them.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ws2_32.dll", "ucrtbase.dll"}


def unpacked(cpack, build_dir, work):
    """The ZIP made into `work` and unpacked into an empty folder there."""
    made = subprocess.run([cpack, "-G", "ZIP", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                           "-B", work], capture_output=True, timeout=300)
    if made.returncode != 0:
        raise Failure("cpack failed: " + (made.stdout + made.stderr).decode("utf-8", "replace"))
    zips = [name for name in os.listdir(work) if name.endswith(".zip")]
    if len(zips) != 1:
        raise Failure(f"cpack made {zips}, not one ZIP")
    folder = os.path.join(work, "unpacked")
    os.mkdir(folder)
    with zipfile.ZipFile(os.path.join(work, zips[0])) as archive:
        names = set(archive.namelist())
        if names != MEMBERS:
            raise Failure(f"the ZIP holds {sorted(names)}, want {sorted(MEMBERS)}")
        archive.extractall(folder)
    return folder


def all_cases(cpack, build_dir, objdump):
    cases = Cases()

    def holds_the_programs_and_no_dll():
        with tempfile.TemporaryDirectory(prefix="windows_zip.") as work:
            folder = unpacked(cpack, build_dir, work)
            for program in sorted(MEMBERS - {"README.txt"}):
                dump = subprocess.run([objdump, "-p", os.path.join(folder, program)], capture_output=True,
                                      text=True, timeout=60).stdout
                dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
                if not dlls or dlls - SYSTEM_DLLS:
                    raise Failure(f"{program} imports {sorted(dlls)}: not only Windows' own DLLs")
            with open(os.path.join(folder, "README.txt"), encoding="ascii") as f:
                text = f.read()
            for needed in ("COM3", "--run", "PowerShell", "All session output"):
                if needed not in text:
                    raise Failure(f"README.txt does not mention {needed!r}")
    cases.add("holds the programs and no DLL", holds_the_programs_and_no_dll)

    def unpacked_checker_judges_the_unpacked_analyser():
        with tempfile.TemporaryDirectory(prefix="windows_zip.") as work:
            folder = unpacked(cpack, build_dir, work)
            environment = dict(os.environ, WINEPREFIX=os.path.join(build_dir, "wine-prefix"), WINEDEBUG="-all")
            analyser = "Z:" + os.path.join(folder, "analyse_signal_2.exe").replace("/", "\\")
            run = subprocess.run(["wine", os.path.join(folder, "report_check.exe"), "--run", analyser],
                                 cwd=folder, env=environment, capture_output=True, timeout=120)
            out = (run.stdout + run.stderr).decode("utf-8", "replace")
            if run.returncode != 0 or "result: identical" not in out or "TerminateJobObject" not in out:
                raise Failure(f"exit status {run.returncode}:\n" + out)
    cases.add("the unpacked checker judges the unpacked analyser", unpacked_checker_judges_the_unpacked_analyser)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("cpack", ".", "objdump"))
    if len(rest) != 3:
        sys.exit(__doc__)
    cpack, build_dir, objdump = rest
    return 1 if run_cases(all_cases(cpack, os.path.abspath(build_dir), objdump), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
