# Cortex-M3, no FPU: float and double arithmetic both in software. Runs on
# QEMU's MPS2 AN385 board.
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m3 -mfloat-abi=soft)
set(ARM_NONE_EABI_MACHINE mps2-an385)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
