@ A Thumb guest whose instruction counts are known by construction, for the
@ tests of the instruction counter (plugin_test.py). Cortex-M3 on QEMU's
@ mps2-an385: vector table at 0, RAM at 0x20000000. With WIDE=1 it idles
@ on the 32-bit wfi.w instead of the 16-bit wfi; with RESET defined it ends
@ QEMU instead, before any wfi.
@
@ Executed, in order (54 in all, the wfi included):
@   reset   movs, 5 x (subs, bne)             11
@           bl work            + work: 8       9
@           nop, bl outer      + outer: 2 + 8  12
@           movs, bl spin      + spin: 7       9
@           movs, bl nest      + nest: 9       11
@           nop, wfi                           2
@ spin with r3 = 3: 3 x (subs, bne), bx; its loop branches back to its own
@ entry. nest with r3 = 2 calls itself once: push, subs, beq, bl (4), the
@ inner push, subs, beq taken, pop (4), the outer pop (1).
@ Spans: work 8 + 8 = 16 over 2 calls (once reached by outer's tail jump,
@ so it returns where outer does); outer 10 over 1 call; spin 7 over 1
@ call (its entry executes 3 times within it). nest cannot be bracketed:
@ its inner call returns inside it.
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
    movs r3, #3
    bl spin
    movs r3, #2
    bl nest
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

    .thumb_func
    .global spin
spin:
    subs r3, #1
    bne spin
    bx lr

    .thumb_func
    .global nest
nest:
    push {lr}
    subs r3, #1
    beq 3f
    bl nest
3:  pop {pc}
