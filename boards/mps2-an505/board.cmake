# Arm's MPS2 FPGA board with the image AN505: a Cortex-M33 (ARMv8-M Mainline)
# with its single-precision FPU and TrustZone; the CMSDK APB UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m33 -mfpu=fpv5-sp-d16 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M mps2-an505)
set(BOARD_UART cmsdk_apb)
set(BOARD_E2E_CASES report file dev-full broken-pipe fault startup)
set(BOARD_PTY_TEST OFF)
