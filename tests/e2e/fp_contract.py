#!/usr/bin/env python3
"""The build's -ffp-contract=off, shown in effect on a core that has fused
multiply-add instructions.

Usage: fp_contract.py [--case NAME]... BUILD_DIR --source-dir DIR --report-check PROGRAM
                      --emulator CMD [--objdump OBJDUMP] [--cmake CMAKE]
                      [-- CONFIGURE_ARGS...]
       fp_contract.py --list

Three cases, each against the compiler or the images themselves:

  flags      every compile command of BUILD_DIR (its compile_commands.json),
             as the compiler driver resolves it (-###), ends in
             -ffp-contract=off without -ffast-math: Clang's own default is
             -ffp-contract=on, GCC's is fast. With --objdump, the objects of
             src/ hold no fused multiply-add instruction.
  user fast  the programs built again with CXXFLAGS=-ffp-contract=fast
             (what a user adds for speed): report_check finds both reports
             identical.
  forced     the programs built again with -ffp-contract=fast put after every
             other option (a compiler launcher appends it): report_check must
             find both reports different, the samples identical and the hint
             naming fused multiply-add, so the report compare does see
             contraction where it happens.

CONFIGURE_ARGS configure the two rebuilds as BUILD_DIR is configured (the
toolchain, the board). report_check --run ends each emulator it starts.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402

FUSED = re.compile(r"\bv(fma|fms|fnma|fnms)\.f(32|64)\b")
FLOAT_MULTIPLY = re.compile(r"\bvmul\.f32\b")


def resolved_command(entry):
    """The compiler's own command line (cc1), as its driver builds it."""
    argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    run = subprocess.run(argv + ["-###"], cwd=entry["directory"], capture_output=True, text=True)
    for line in run.stderr.splitlines():
        if '"-cc1"' in line or "cc1plus" in line:
            return shlex.split(line)
    raise Failure(f"{argv[0]} -### showed no compiler command for {entry['file']}:\n{run.stderr}")


def check_flags(build_dir, objdump):
    path = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(path):
        raise Failure(f"{path} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON")
    with open(path) as f:
        entries = json.load(f)
    if not any(e["file"].endswith(os.path.join("src", "fft.cpp")) for e in entries):
        raise Failure(f"{path} has no compile command for src/fft.cpp")
    for entry in entries:
        cc1 = resolved_command(entry)
        contract = [a.split("=", 1)[1] for a in cc1 if a.startswith("-ffp-contract=")]
        fast_math = [a for a in cc1 if a in ("-ffast-math", "-fno-fast-math", "-menable-unsafe-fp-math")]
        if not contract or contract[-1] != "off":
            raise Failure(f"{entry['file']} is compiled with -ffp-contract={contract[-1] if contract else '(default)'}, "
                          f"not off:\n{' '.join(cc1)}")
        if fast_math and fast_math[-1] != "-fno-fast-math":
            raise Failure(f"{entry['file']} is compiled with {fast_math[-1]}:\n{' '.join(cc1)}")
    print(f"flags: {len(entries)} compile commands resolve to -ffp-contract=off")
    if objdump:
        core = [object_file(e) for e in entries if os.sep + "src" + os.sep in e["file"]]
        if not core:
            raise Failure(f"{path} names no object of src/")
        for obj in core:
            listing = disassembly(objdump, obj)
            fused = len(FUSED.findall(listing))
            if fused:
                raise Failure(f"{obj} holds {fused} fused multiply-add instructions")
            if obj.endswith("fft.cpp.obj") and not FLOAT_MULTIPLY.search(listing):
                raise Failure(f"{objdump} shows no vmul.f32 in {obj}: it does not decode this core's instructions")
        print(f"flags: no fused multiply-add in the {len(core)} objects of src/")


def object_file(entry):
    argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    return os.path.join(entry["directory"], argv[argv.index("-o") + 1])


def disassembly(objdump, path):
    return subprocess.run([objdump, "-d", path], capture_output=True, text=True, check=True).stdout


def rebuild(build_dir, name, configure_args, extra, cxxflags=""):
    """The two programs built afresh in BUILD_DIR/fp-contract/NAME."""
    where = os.path.join(build_dir, "fp-contract", name)
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(where)
    # CXXFLAGS, as a user sets it, joins the toolchain's core flags; a
    # CMAKE_CXX_FLAGS on the command line would replace them.
    env = dict(os.environ, CXXFLAGS=cxxflags)
    subprocess.run([configure_args["cmake"], "-S", configure_args["source"], "-B", where, "-DANALYSER_BUILD_TESTS=OFF",
                    "-DANALYSER_BUILD_TOOLS=OFF", "-DCMAKE_EXPORT_COMPILE_COMMANDS=OFF"]
                   + configure_args["args"] + extra(where), check=True, stdout=subprocess.DEVNULL, env=env)
    subprocess.run([configure_args["cmake"], "--build", where, "--parallel", "4", "--target", "analyse_signal_2", "analyse_signal_3"],
                   check=True, stdout=subprocess.DEVNULL)
    return where


def verdict(report_check, emulator, image):
    run = subprocess.run([report_check, "--timeout", "30", "--run", "--"] + emulator + [image],
                         capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr


def user_fast(args, configure):
    where = rebuild(args.build_dir, "user-fast", configure, lambda _: [], cxxflags="-ffp-contract=fast")
    with open(os.path.join(where, "CMakeCache.txt")) as f:
        flags = re.search(r"^CMAKE_CXX_FLAGS:STRING=(.*)$", f.read(), re.M)
    if not flags or "-ffp-contract=fast" not in flags.group(1).split():
        raise Failure(f"CXXFLAGS did not reach the rebuild's CMAKE_CXX_FLAGS: {flags.group(1) if flags else '(none)'}")
    for program in ("analyse_signal_2", "analyse_signal_3"):
        status, out = verdict(args.report_check, args.emulator, os.path.join(where, program))
        if status != 0 or "result: identical" not in out:
            raise Failure(f"{program} built with CXXFLAGS=-ffp-contract=fast: not identical (status {status}):\n{out}")
        print(f"user fast: {program} identical")


def forced(args, configure):
    def launcher(where):
        script = os.path.join(where, "append-fp-contract-fast.sh")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nexec "$@" -ffp-contract=fast\n')
        os.chmod(script, 0o755)
        return [f"-DCMAKE_CXX_COMPILER_LAUNCHER={script}"]

    where = rebuild(args.build_dir, "forced", configure, launcher)
    for program in ("analyse_signal_2", "analyse_signal_3"):
        status, out = verdict(args.report_check, args.emulator, os.path.join(where, program))
        wanted = ["result: different", "sample listing        identical", "fused multiply-add"]
        if status != 1 or not all(w in out for w in wanted):
            raise Failure(f"{program} built with -ffp-contract=fast in effect: not the different report of "
                          f"contraction (status {status}):\n{out}")
        spectrum = re.search(r"spectrum listing +(\d+) of 128 lines differ", out)
        print(f"forced: {program} different, {spectrum.group(1) if spectrum else '?'} spectrum lines, "
              "the hint naming fused multiply-add")


def main():
    listing, chosen, argv = case_options(sys.argv[1:])
    configure = []
    if "--" in argv:
        configure = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    cases = Cases()
    cases.add("flags", lambda: check_flags(args.build_dir, args.objdump))
    cases.add("user fast", lambda: user_fast(args, settings))
    cases.add("forced", lambda: forced(args, settings))
    if listing:
        return list_cases(cases)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--report-check", required=True)
    parser.add_argument("--emulator", type=shlex.split, required=True)
    parser.add_argument("--objdump")
    parser.add_argument("--cmake", default="cmake", help="the cmake that configures and builds the rebuilds")
    args = parser.parse_args(argv)
    settings = {"source": args.source_dir, "args": configure, "cmake": args.cmake}

    def call(function):
        try:
            function()
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
            raise Failure(str(e))
    return 1 if run_cases(cases, chosen, call) else 0


if __name__ == "__main__":
    sys.exit(main())
