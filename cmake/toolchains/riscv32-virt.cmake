# 32-bit RISC-V with single- and double-precision floating point
# (RV32IMAFDC, hard-float ABI) on QEMU's virt machine, started straight at
# the image with -bios none. Its FPU has fused multiply-adds (fmadd.s), which
# cmake/FloatingPoint.cmake's -ffp-contract=off keeps out of the report.
set(RISCV_CPU_FLAGS -march=rv32imafdc -mabi=ilp32d)
set(RISCV_MACHINE -M virt -bios none)
include(${CMAKE_CURRENT_LIST_DIR}/riscv32-unknown-elf.cmake)
