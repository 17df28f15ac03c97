# Cortex-M33 (ARMv8-M Mainline) with its single-precision FPU: float
# arithmetic in hardware, double in software. Runs on QEMU's MPS2 AN505.
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m33 -mfpu=fpv5-sp-d16 -mfloat-abi=hard)
set(ARM_NONE_EABI_MACHINE mps2-an505)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
