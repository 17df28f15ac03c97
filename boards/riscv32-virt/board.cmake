# QEMU's virt machine with a 32-bit core, RV32IMAFDC: single and double
# precision in hardware (the hard-float ABI), fused multiply-adds that
# -ffp-contract=off keeps out of the report. Started straight at the image,
# without firmware; its NS16550A UART as console.
set(BOARD_FAMILY riscv)
set(BOARD_CPU_FLAGS -march=rv32imafdc -mabi=ilp32d)
set(BOARD_EMULATOR qemu-system-riscv32 -M virt -bios none)
set(BOARD_UART ns16550)
set(BOARD_PTY_TEST ON)
