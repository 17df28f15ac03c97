# A RISC-V guest whose instruction counts are known by construction, for the
# tests of the instruction counter (plugin_test.py). RV32I on QEMU's virt
# board with -bios none: its reset code at 0x1000 jumps to 0x80000000.
#
# Executed from _start (61, the wfi included; the whole count adds the
# reset code's few instructions before it):
#   _start  li sp, li, 5 x (addi, bnez)        12
#           jal work           + work: 8       9
#           nop, jal outer     + outer: 2 + 8  12
#           li, jal spin       + spin: 7       9
#           li, jal nest       + nest: 15      17
#           nop, wfi                           2
# spin with t4 = 3: 3 x (addi, bnez), ret; its loop branches back to its
# own entry. nest with t3 = 2 calls itself once: addi, sw, addi, beqz, jal
# (5), the inner addi, sw, addi, beqz taken (4), the inner lw, addi, ret (3)
# back into the outer one, its lw, addi, ret (3).
# Spans: work 8 + 8 = 16 over 2 calls (once reached by outer's tail jump,
# so it returns where outer does); outer 10 over 1 call; spin 7 over 1
# call (its entry executes 3 times within it). nest cannot be bracketed:
# its inner call returns inside it.
    .option norvc
    .text
    .global _start
_start:
    li sp, 0x80010000
    li t0, 5
1:  addi t0, t0, -1
    bnez t0, 1b
    jal ra, work
    nop
    jal ra, outer
    li t4, 3
    jal ra, spin
    li t3, 2
    jal ra, nest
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

    .global spin
spin:
    addi t4, t4, -1
    bnez t4, spin
    ret

    .global nest
nest:
    addi sp, sp, -16
    sw ra, 0(sp)
    addi t3, t3, -1
    beqz t3, 3f
    jal ra, nest
3:  lw ra, 0(sp)
    addi sp, sp, 16
    ret
