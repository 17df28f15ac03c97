# ST's STM32VLDISCOVERY: the STM32F100RB, a Cortex-M3 (no FPU) with 128 KiB
# of flash and 8 KiB of SRAM; USART1, TX on PA9, as console.
set(BOARD_FAMILY cortex-m)
set(BOARD_CPU_FLAGS -mcpu=cortex-m3 -mfloat-abi=soft)
set(BOARD_EMULATOR qemu-system-arm -M stm32vldiscovery)
set(BOARD_UART stm32_usart)
