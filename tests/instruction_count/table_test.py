#!/usr/bin/env python3
"""board_counts.py without QEMU: how it finds where calls return in a
disassembly, how it writes a board's rows, how it judges committed rows
against counted ones, how it merges one board's rows into the table, and
that the committed table has the rows of every board preset.
The disassemblies are excerpts in GNU's and LLVM's objdump form, written
out by hand from the Thumb and RISC-V images (the tail jump is the one GCC
makes to distortion_step)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "instruction_count"))
import board_counts as bc  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402

THUMB = """
00000040 <_Z12run_analysisv>:
      40:	stmdb	sp!, {r4, lr}
      44:	bl	500 <_Z3fftllPfS_>
      48:	bl	678 <_Z19print_section_breakv>
      4c:	ldmia.w	sp!, {r4, lr}
      50:	b.w	7bc <_Z15distortion_stepv>
      54:	b.w	7bc <_Z15distortion_stepv>

000000d8 <main>:
      d8:	push	{r3, lr}
      de:	bl	40 <_Z12run_analysisv>
      de:	bl	40 <_Z12run_analysisv>
      e2:	ldr	r3, [pc, #12]	@ (f0 <main+0x18>)
      e4:	bl	500 <_Z3fftllPfS_>
      e8:	b.n	e8 <main+0x10>

00000500 <_Z3fftllPfS_>:
     500:	push	{r4, lr}
     502:	ble.w	654 <_Z3fftllPfS_+0x154>
     506:	pop	{r4, pc}

00000678 <_Z19print_section_breakv>:
     678:	b.w	678 <_Z19print_section_breakv>

000007bc <_Z15distortion_stepv>:
     7bc:	bx	lr

000007c0 <_Z4lonev>:
     7c0:	bl	7c0 <_Z4lonev>
     7c4:	bx	lr

000007c8 <_Z7spinnerv>:
     7c8:	b.n	7c8 <_Z7spinnerv>
     7ca:	bx	lr
     7cc:	b.w	7d0 <_Z6jumpedv>

000007d0 <_Z6jumpedv>:
     7d0:	bx	lr
""".splitlines()

RISCV = """
80000000 <_start>:
80000000:	jal	80000024 <work>
80000004:	jalr	-1234(ra) # 80000024 <work>
80000008:	jal	80000024 <work>
8000000a:	j	8000000a <_start+0xa>

80000024 <work>:
80000024:	ret
""".splitlines()


# LLVM's objdump: a comment after the target, data in the listing.
LLVM = """
000000d8 <main>:
      9c:      	bl	0x500 <_Z3fftllPfS_>    @ imm = #1120
      a0:      	ldr	r3, [pc, #52]           @ 0xd0 <$d+0x14>
      a2:      	b.w	0x7bc <_Z15distortion_stepv> @ imm = #1234
      a6:	e6 01 00 20	.word	0x200001e6
""".splitlines()


class ReturnPoints(unittest.TestCase):
    def returns(self, code, name):
        return bc.return_points(bc.instructions(code), name, "image")

    def test_after_each_call_once_each(self):
        # main's call of run_analysis is shown twice by objdump: one return.
        self.assertEqual(self.returns(THUMB, "_Z12run_analysisv"), [0xe2])
        self.assertEqual(self.returns(THUMB, "_Z3fftllPfS_"), [0x48, 0xe8])

    def test_tail_jump_returns_where_the_jumping_function_does(self):
        # Two tail jumps from run_analysis: one return, main's.
        self.assertEqual(self.returns(THUMB, "_Z15distortion_stepv"), [0xe2])

    def test_llvm_objdump(self):
        self.assertEqual(self.returns(LLVM, "_Z3fftllPfS_"), [0xa0])
        with self.assertRaisesRegex(bc.Failure, "no call of main"):
            self.returns(LLVM, "_Z15distortion_stepv")

    def test_riscv_calls(self):
        # The last call is a compressed one, two bytes long.
        self.assertEqual(self.returns(RISCV, "work"), [0x80000004, 0x80000008, 0x8000000a])

    def test_a_branch_within_the_function_is_no_call(self):
        # fft's own branch to fft+0x154 and print_section_break's jump to its
        # own entry do not count as calls or tail jumps.
        self.assertEqual(self.returns(THUMB, "_Z19print_section_breakv"), [0x4c])

    def test_refused(self):
        for name, why in (("_Z4lonev", "calls itself"), ("_Z6jumpedv", "no call"), ("nosuch", "no call")):
            with self.subTest(name=name):
                with self.assertRaisesRegex(bc.Failure, why):
                    self.returns(THUMB, name)


def measurement(whole=2951190, qemu="7.2.22"):
    listing = {"samples": 411341, "bit_reversal": 285676, "spectrum": 967207, "amplitude": 741935, "tdh": 6992}
    return {
        "preset": "cortex-m3", "board": "mps2-an385", "core": "cortex-m3", "compiler": "GCC 12.2.1",
        "c_library": "newlib-nano 3.3.0", "qemu": qemu,
        "counts": {
            "analyse_signal_2": dict(listing, whole=whole, fft=522006, startup=4390),
            "analyse_signal_3": dict(listing, whole=3086477, fft=541957, startup=4390),
        },
    }


def rows(m):
    totals, listings = bc.rows(m)
    return totals + listings


class Rows(unittest.TestCase):
    def test_written_with_thousands_separated(self):
        first = rows(measurement())[0]
        self.assertEqual(first, "| cortex-m3 | `mps2-an385` | cortex-m3 | GCC 12.2.1 | newlib-nano 3.3.0 | 7.2.22 "
                                "| 2,951,190 | 3,086,477 | 522,006 | 541,957 | 4,390 |")
        self.assertEqual(len(rows(measurement())), 3)

    def test_judged(self):
        committed = rows(measurement())
        cases = [
            ("the same", rows(measurement()), False),
            ("one instruction more", rows(measurement(whole=2951191)), True),
            ("a QEMU point release", rows(measurement(qemu="7.2.9")), False),
            ("another QEMU version", rows(measurement(qemu="8.0.0")), True),
            ("another QEMU minor version", rows(measurement(qemu="7.3.22")), True),
            ("another compiler", [committed[0].replace("GCC 12.2.1", "GCC 12.3.0")] + committed[1:], True),
            ("a listing's count", committed[:2] + [committed[2].replace("6,992", "6,993")], True),
            ("a row missing", committed[:2], True),
        ]
        for what, counted, differs in cases:
            with self.subTest(what):
                self.assertEqual(bc.rows_differ(committed, counted), differs)
        with self.subTest("no committed rows"):
            self.assertTrue(bc.rows_differ([], committed))

    def test_a_build_without_preset_takes_the_rows_of_its_board_and_compiler(self):
        block = rows(measurement()) + [rows(dict(measurement(), preset="clang-cortex-m3", compiler="Clang 14.0.6"))[0]]
        cases = [
            ("GCC on the AN385", measurement(), "cortex-m3"),
            ("Clang on the AN385", dict(measurement(), compiler="Clang 14.0.6"), "clang-cortex-m3"),
            ("a board without rows", dict(measurement(), board="netduinoplus2"), None),
            ("a compiler without rows", dict(measurement(), compiler="GCC 13.1.0"), None),
        ]
        for what, m, preset in cases:
            with self.subTest(what):
                self.assertEqual(bc.same_board_preset(block, dict(m, preset="m3")), preset)


class CompilerGap(unittest.TestCase):
    """Clang's whole run against GCC's on the same board: at most 2 % more."""

    def totals(self, clang_whole, board="mps2-an385", c_library="newlib-nano 3.3.0"):
        gcc = rows(measurement())[0]
        clang = dict(measurement(whole=clang_whole), preset="clang-cortex-m3", compiler="Clang 14.0.6",
                     board=board, c_library=c_library)
        return [gcc, rows(clang)[0]]

    def test_judged(self):
        limit = 2951190 * 102 // 100  # 3,010,213: 2 % over GCC's 2,951,190
        cases = [
            ("as fast as GCC", self.totals(2951190), 0),
            ("faster than GCC", self.totals(2700000), 0),
            ("just 2 % over", self.totals(limit), 0),
            ("one more than 2 % over", self.totals(limit + 1), 1),
            ("9 % over on another board: no GCC row to judge by", self.totals(3216797, board="microbit"), 0),
            ("9 % over with another C library", self.totals(3216797, c_library="newlib 3.3.0"), 0),
        ]
        for what, block, gaps in cases:
            with self.subTest(what):
                self.assertEqual(len(bc.compiler_gaps(block)), gaps, bc.compiler_gaps(block))
        (clang, gcc, what), = bc.compiler_gaps(self.totals(limit + 1))
        self.assertEqual((clang, gcc), ("clang-cortex-m3", "cortex-m3"))
        self.assertIn("3,010,214, 2.0 % over cortex-m3's 2,951,190", what)

    def test_the_committed_table_has_clang_within_2_percent_of_gcc_on_every_core(self):
        lines, begin, end = bc.table_lines(bc.DEFAULT_TABLE)
        block = lines[begin:end]
        pairs = bc.compiler_pairs(block)
        self.assertGreater(len(pairs), 0)
        for clang, gcc in pairs:
            with self.subTest(preset=clang["Preset"]):
                self.assertIsNotNone(gcc, "no GCC row of the same board, core and C library to judge it by")
        self.assertEqual([what for _, _, what in bc.compiler_gaps(block)], [])


class Merge(unittest.TestCase):
    def block(self, boards):
        totals = [f"| {b} | `x` | total |" for b in boards]
        listings = [f"| {b} | `analyse_signal_{n}` | listing |" for b in boards for n in (2, 3)]
        return bc.table_block(totals, listings)

    def test_one_board_replaced_the_others_kept_in_preset_order(self):
        block = self.block(["a", "b", "gone"])
        def new(b):
            return [f"| {b} | `x` | new total |", f"| {b} | `analyse_signal_2` | new |",
                    f"| {b} | `analyse_signal_3` | new |"]
        merged = bc.merged_block(block, ["a", "b", "c"], {"b": new("b"), "c": new("c")})
        body = [line for line in merged if line.startswith("| ") and not line.startswith("| Preset")]
        self.assertEqual([bc.preset_of(line) for line in body], ["a", "b", "c", "a", "a", "b", "b", "c", "c"])
        self.assertIn("| b | `x` | new total |", merged)
        self.assertNotIn("| b | `x` | total |", merged)
        self.assertIn("| a | `x` | total |", merged)
        self.assertFalse(any(line.startswith("| gone |") for line in merged))
        self.assertEqual((merged[0], merged[-1]), (bc.TABLE_BEGIN, bc.TABLE_END))

    def test_the_committed_table_has_every_board_preset_and_no_other(self):
        # Each board's own workflow checks its counts; this sees a board
        # whose rows were never written, or rows left of a board now gone.
        lines, begin, end = bc.table_lines(bc.DEFAULT_TABLE)
        block = lines[begin:end]
        for preset in bc.board_presets():
            with self.subTest(preset=preset):
                self.assertEqual(len(bc.rows_of(block, preset)), 3, f"rows of {preset} in {bc.DEFAULT_TABLE}")
        listed = {bc.preset_of(line) for line in block if line.startswith("| ") and not line.startswith("| Preset")}
        self.assertEqual(listed - set(bc.board_presets()), set())

    def test_the_comparison_with_clang_says_what_the_table_says(self):
        lines, _, _ = bc.table_lines(bc.DEFAULT_TABLE)
        self.assertEqual(bc.with_comparison(lines), lines)
        self.assertIn("| `cortex-m3` | 2,951,190 / 2,902,519 (-1.6 %) | 522,006 / 525,104 |", bc.comparison_rows(lines))

    def test_the_committed_table_reads_back_unchanged(self):
        lines, begin, end = bc.table_lines(bc.DEFAULT_TABLE)
        presets = []
        for line in lines[begin:end]:
            if line.startswith("| ") and not line.startswith("| Preset") and bc.preset_of(line) not in presets:
                presets.append(bc.preset_of(line))
        self.assertGreater(len(presets), 0)
        self.assertEqual(bc.merged_block(lines[begin:end], presets, {}), lines[begin:end + 1])


if __name__ == "__main__":
    sys.exit(harness.main(harness.unittest_cases(ReturnPoints, Rows, CompilerGap, Merge), sys.argv[1:]))
