# Netduino 2: ST's STM32F205RF, a Cortex-M3 (no FPU) with 768 KiB of flash
# (QEMU models 1 MiB) and 128 KiB of SRAM; USART1, TX on PA9, as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m3 -mfloat-abi=soft)
set(BOARD_EMULATOR qemu-system-arm -M netduino2)
set(BOARD_UART stm32_usart)
# QEMU 7.2's STM32F205 has no reset and clock control and no GPIO ports: the
# driver's accesses to them, which a real part needs, are logged by
# -d guest_errors and otherwise ignored.
set(BOARD_GUEST_ERRORS
  "Invalid read at addr 0x40023830, size 4, region '(null)', reason: rejected"
  "Invalid write at addr 0x40023830, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x40023844, size 4, region '(null)', reason: rejected"
  "Invalid write at addr 0x40023844, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x40020024, size 4, region '(null)', reason: rejected"
  "Invalid write at addr 0x40020024, size 4, region '(null)', reason: rejected"
  "Invalid read at addr 0x40020000, size 4, region '(null)', reason: rejected"
  "Invalid write at addr 0x40020000, size 4, region '(null)', reason: rejected")
