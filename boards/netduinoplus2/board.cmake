# Netduino Plus 2: ST's STM32F405RG, a Cortex-M4 with its single-precision
# FPU, 1 MiB of flash and 192 KiB of SRAM (128 KiB of it contiguous at
# 0x20000000); USART1, TX on PA9, as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m4 -mfpu=fpv4-sp-d16 -mfloat-abi=hard)
set(BOARD_EMULATOR qemu-system-arm -M netduinoplus2)
set(BOARD_UART stm32_usart)
set(BOARD_PTY_TEST ON)
