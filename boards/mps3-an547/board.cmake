# Arm's MPS3 FPGA board with the image AN547: a Cortex-M55 (ARMv8.1-M) with
# its double-precision FPU and the M-profile vector extension; the CMSDK APB
# UART0 as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m55 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M mps3-an547)
set(BOARD_UART cmsdk_apb)
set(BOARD_PTY_TEST OFF)
# QEMU's own reset reads the vector table before the board's memory is in
# place, and logs it; both reads come before the first guest instruction.
set(BOARD_GUEST_ERRORS
  "Invalid read at addr 0x0, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x4, size 4, region '(null)', reason: rejected")
