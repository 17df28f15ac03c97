/* The STM32F405RG of the Netduino Plus 2: 1 MiB of flash at 0x08000000
   (also seen at 0, where the core boots from it), and SRAM1 and SRAM2,
   112 + 16 KiB, contiguous at 0x20000000. The 64 KiB of core-coupled RAM at
   0x10000000 stay unused. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x08000000, LENGTH = 1M
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 128K
}

__stack_size = 4K;

INCLUDE sections.ld
