# Arm's MPS2 FPGA board with the image AN505: a Cortex-M33 (ARMv8-M Mainline)
# with its single-precision FPU and TrustZone; the CMSDK APB UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m33 -mfpu=fpv5-sp-d16 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M mps2-an505)
set(BOARD_UART cmsdk_apb)
set(BOARD_PTY_TEST OFF)
# QEMU's own reset reads the vector table before the board's memory is in
# place, and logs it; both reads come before the first guest instruction.
set(BOARD_GUEST_ERRORS
  "Invalid read at addr 0x10000000, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x10000004, size 4, region '(null)', reason: rejected")
