@ A Thumb guest whose instruction counts are known by construction, for the
@ tests of the instruction counter (plugin_test.py). Cortex-M3 on QEMU's
@ mps2-an385: vector table at 0, RAM at 0x20000000. With WIDE=1 it idles
@ on the 32-bit wfi.w instead of the 16-bit wfi; with RESET defined it ends
@ QEMU instead, before any wfi.
@
@ Executed, in order (34 in all, the wfi included):
@   reset   movs, 5 x (subs, bne)             11
@           bl work            + work: 8       9
@           nop, bl outer      + outer: 2 + 8  12
@           nop, wfi                           2
@ Spans: work 8 + 8 = 16 over 2 calls (once reached by outer's tail jump,
@ so it returns where outer does); outer 10 over 1 call.
    .syntax unified
    .cpu cortex-m3
    .thumb

    .section .vectors, "a"
    .word 0x20001000
    .word reset

    .text
    .thumb_func
    .global reset
reset:
    movs r0, #5
1:  subs r0, #1
    bne 1b
    bl work
    nop
    bl outer
    nop
.ifdef RESET
    @ No wfi: a system reset request (SYSRESETREQ in AIRCR), which ends
    @ QEMU when it runs with -no-reboot.
    ldr r0, =0xe000ed0c
    ldr r1, =0x05fa0004
    str r1, [r0]
    b .
.endif
.if WIDE
    wfi.w
.else
    wfi
.endif
    b .

    .thumb_func
    .global work
work:
    movs r1, #3
2:  subs r1, #1
    bne 2b
    bx lr

    .thumb_func
    .global outer
outer:
    movs r2, #1
    b.w work
