/* QEMU's virt machine: RAM from 0x80000000 (128 MiB by default), where
   -kernel loads the image and the core starts at its entry. The image is
   linked in the first 4 MiB and its data in the next 4 MiB. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x80000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x80400000, LENGTH = 4M
}

__stack_size = 4K;

INCLUDE sections.ld
