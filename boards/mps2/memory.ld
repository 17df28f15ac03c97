/* The MPS2 FPGA images AN385 (Cortex-M3), AN386 (Cortex-M4) and AN500
   (Cortex-M7) share one map: code in ZBT SSRAM1 at 0, data in ZBT SSRAM2/3
   at 0x20000000, 4 MiB each. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}

INCLUDE sections.ld
