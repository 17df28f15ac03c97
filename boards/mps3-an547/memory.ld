/* The MPS3 FPGA image AN547 (Cortex-M55 on the SSE-300): the core's
   instruction TCM at 0 and data TCM at 0x20000000, 512 KiB each. The vector
   table is at 0 after reset. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 512K
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 512K
}

__stack_size = 4K;

INCLUDE sections.ld
