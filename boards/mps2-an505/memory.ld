/* The MPS2 FPGA image AN505 (Cortex-M33 with TrustZone). The core starts in
   the Secure state with its vector table at 0x10000000, so the image lives
   in the Secure aliases: ZBT SSRAM1 (4 MiB, at 0 for the Non-secure side) at
   0x10000000 and SSRAM2/3 (4 MiB, at 0x28000000) at 0x38000000. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x10000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x38000000, LENGTH = 4M
}

__stack_size = 4K;

INCLUDE sections.ld
