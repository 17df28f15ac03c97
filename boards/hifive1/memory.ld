/* SiFive's HiFive1 (FE310): 16 MiB of SPI flash mapped at 0x20000000, whose
   first 4 MiB hold the boot loader, so that programs start at 0x20400000,
   where the core runs from flash; 16 KiB of data RAM (DTIM) at
   0x80000000. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x20400000, LENGTH = 12M
  DATA (rwx) : ORIGIN = 0x80000000, LENGTH = 16K
}

__stack_size = 4K;

INCLUDE sections.ld
