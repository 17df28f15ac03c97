# Cortex-M0 (ARMv6-M, Thumb-1 only, no FPU): float and double arithmetic in
# software. Runs on QEMU's BBC micro:bit (nRF51822).
set(ARM_NONE_EABI_CPU_FLAGS -mcpu=cortex-m0 -mfloat-abi=soft)
set(ARM_NONE_EABI_MACHINE microbit)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
