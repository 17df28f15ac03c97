# TI's Stellaris LM3S6965 evaluation board: a Cortex-M3 (no FPU) with
# 256 KiB of flash and 64 KiB of SRAM; UART0, an Arm PL011, TX on PA1, as
# console, through the board's USB debug interface.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m3 -mfloat-abi=soft)
set(BOARD_EMULATOR qemu-system-arm -M lm3s6965evb)
set(BOARD_UART pl011)
set(BOARD_PTY_TEST ON)
# QEMU 7.2's model of the board's timers says so as it starts, before the
# first instruction.
set(BOARD_EMULATOR_STDERR "Timer with period zero, disabling")
