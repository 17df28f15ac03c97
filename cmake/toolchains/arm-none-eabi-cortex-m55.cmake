# Cortex-M55 (ARMv8.1-M) with its double-precision FPU and the M-profile
# vector extension (MVE, with floating point): float and double arithmetic
# in hardware. Runs on QEMU's MPS3 AN547.
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m55 -mfloat-abi=hard)
set(ARM_NONE_EABI_MACHINE mps3-an547)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
