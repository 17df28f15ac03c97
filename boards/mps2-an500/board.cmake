# Arm's MPS2 FPGA board with the image AN500: a Cortex-M7 with the double-precision FPU,
# code and data in 4 MiB of ZBT SSRAM each; the CMSDK APB UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m7 -mfpu=fpv5-d16 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M mps2-an500)
set(BOARD_UART cmsdk_apb)
set(BOARD_PTY_TEST OFF)
