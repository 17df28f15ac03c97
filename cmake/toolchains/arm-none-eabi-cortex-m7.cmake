# Cortex-M7 with the double-precision FPU: float and double arithmetic in
# hardware. Runs on QEMU's MPS2 AN500 board.
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m7 -mfpu=fpv5-d16 -mfloat-abi=hard)
set(ARM_NONE_EABI_MACHINE mps2-an500)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
