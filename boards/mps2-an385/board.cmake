# Arm's MPS2 FPGA board with the image AN385: a Cortex-M3 (no FPU),
# code and data in 4 MiB of ZBT SSRAM each; the CMSDK APB UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m3 -mfloat-abi=soft)
set(BOARD_EMULATOR qemu-system-arm -M mps2-an385)
set(BOARD_UART cmsdk_apb)
set(BOARD_PTY_TEST ON)
