/* The LM3S6965: 256 KiB of flash at 0, from which the core runs, and
   64 KiB of SRAM at 0x20000000. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 256K
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 64K
}

__stack_size = 4K;

INCLUDE sections.ld
