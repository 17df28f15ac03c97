# A RISC-V guest whose instruction counts are known by construction, for the
# tests of the instruction counter (plugin_test.py). RV32I on QEMU's virt
# board with -bios none: its reset code at 0x1000 jumps to 0x80000000.
#
# Executed from _start (34, the wfi included; the whole count adds the
# reset code's few instructions before it):
#   _start  li, 5 x (addi, bnez)               11
#           jal work           + work: 8       9
#           nop, jal outer     + outer: 2 + 8  12
#           nop, wfi                           2
# Spans: work 8 + 8 = 16 over 2 calls (once reached by outer's tail jump,
# so it returns where outer does); outer 10 over 1 call.
    .option norvc
    .text
    .global _start
_start:
    li t0, 5
1:  addi t0, t0, -1
    bnez t0, 1b
    jal ra, work
    nop
    jal ra, outer
    nop
    wfi
    j .

    .global work
work:
    li t1, 3
2:  addi t1, t1, -1
    bnez t1, 2b
    ret

    .global outer
outer:
    li t2, 1
    j work
