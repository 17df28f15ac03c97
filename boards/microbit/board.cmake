# BBC micro:bit: Nordic nRF51822, a Cortex-M0 (no FPU, Thumb-1 only) with
# 256 KiB of flash and 16 KiB of RAM; its nRF51 UART goes to the USB
# interface chip.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m0 -mfloat-abi=soft)
set(BOARD_EMULATOR qemu-system-arm -M microbit)
set(BOARD_UART nrf51)
board_leaves_out(dev-full broken-pipe BECAUSE
  "QEMU's nRF51 UART keeps retrying a byte it could not write, whatever the program does: the cases would measure QEMU's model, not the program")
set(BOARD_PTY_TEST ON)
# QEMU's own reset reads the vector table before the board's memory is in
# place, and logs it; both reads come before the first guest instruction.
set(BOARD_GUEST_ERRORS
  "Invalid read at addr 0x0, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x4, size 4, region '(null)', reason: rejected")
