/* The MPS2 FPGA image AN500: code in ZBT SSRAM1 at 0, data in ZBT SSRAM2/3
   at 0x20000000, 4 MiB each. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}

__stack_size = 4K;

INCLUDE sections.ld
