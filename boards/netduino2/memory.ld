/* The STM32F205RF of the Netduino 2: flash at 0x08000000 (768 KiB; also
   seen at 0, where the core boots from it), SRAM at 0x20000000 (128 KiB:
   SRAM1 112 KiB and SRAM2 16 KiB, contiguous). */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x08000000, LENGTH = 768K
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 128K
}

__stack_size = 4K;

INCLUDE sections.ld
