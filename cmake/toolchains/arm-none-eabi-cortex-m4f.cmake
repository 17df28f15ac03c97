# Cortex-M4 with its single-precision FPU: float arithmetic in hardware,
# double (cos, sin, sqrt, the TDH division) in software. Runs on QEMU's MPS2
# AN386 board.
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m4 -mfpu=fpv4-sp-d16 -mfloat-abi=hard)
set(ARM_NONE_EABI_MACHINE mps2-an386)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
