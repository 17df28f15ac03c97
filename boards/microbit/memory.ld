/* The BBC micro:bit's nRF51822: 256 KiB of flash at 0, from which the core
   runs, and 16 KiB of RAM at 0x20000000. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 256K
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 16K
}

/* 760 bytes measured at idle. */
__stack_size = 4K;

INCLUDE sections.ld
