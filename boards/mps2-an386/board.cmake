# Arm's MPS2 FPGA board with the image AN386: a Cortex-M4 with its single-precision FPU,
# code and data in 4 MiB of ZBT SSRAM each; the CMSDK APB UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m4 -mfpu=fpv4-sp-d16 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M mps2-an386)
set(BOARD_UART cmsdk_apb)
set(BOARD_PTY_TEST OFF)
