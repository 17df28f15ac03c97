# SiFive HiFive1 (FE310: RV32IMAC, no FPU): float and double arithmetic in
# software. Runs on QEMU's sifive_e machine, from flash at 0x20400000.
set(RISCV_CPU_FLAGS -march=rv32imac -mabi=ilp32)
set(RISCV_MACHINE -M sifive_e)
include(${CMAKE_CURRENT_LIST_DIR}/riscv32-unknown-elf.cmake)
