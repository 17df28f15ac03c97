# SiFive's HiFive1: the FE310, an RV32IMAC core (no FPU: float and double in
# software) that runs from 16 MiB of SPI flash, with 16 KiB of data RAM; its
# UART0 goes to the USB interface chip.
set(BOARD_FAMILY riscv)
set(BOARD_CPU_FLAGS -march=rv32imac -mabi=ilp32)
set(BOARD_EMULATOR qemu-system-riscv32 -M sifive_e)
set(BOARD_UART sifive)
set(BOARD_PTY_TEST ON)
# The board resets through the watchdog of its always-on domain, which
# QEMU's sifive_e does not model: a trap is reported, then the core sleeps.
set(BOARD_AFTER_FAULT idles)
