/* The STM32F100RB of the STM32VLDISCOVERY: 128 KiB of flash at 0x08000000
   (also seen at 0, where the core boots from it), 8 KiB of SRAM at
   0x20000000. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x08000000, LENGTH = 128K
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 8K
}

/* 784 bytes measured at idle. With 4 KiB the heap that standard output's
   buffer needs would not fit beside .data and .bss. */
__stack_size = 2K;

INCLUDE sections.ld
