/* The sections of every RISC-V board. A board's memory.ld defines the
   regions CODE (where the image is loaded: flash, or RAM that the loader
   fills) and DATA (RAM), then includes this file.

   DATA holds, from the bottom: .data, the thread-local block, .bss, the
   heap growing up, and at the top a fixed stack growing down, with its own
   reserve as on the Cortex-M boards (boards/cortex-m/sections.ld). */

/* Enough for printf with %f (under 1 KiB measured) with room to spare. */
__stack_size = 4K;

ENTRY(_start)

SECTIONS
{
  .text :
  {
    /* The core starts at the first instruction (startup.cpp). */
    KEEP(*(.text.start))
    *(.text .text.*)
    *(.rodata .rodata.* .srodata .srodata.*)
    . = ALIGN(4);
  } > CODE

  /* Walked by the reset handler before main. */
  .init_array :
  {
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.preinit_array))
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  } > CODE

  /* Linked at its place in RAM, stored in CODE after the rest, and copied
     by the reset handler, with the thread-local block's initial values
     after it. GCC puts small variables in .sdata and .sbss; with no
     __global_pointer$ defined they are reached like any others. */
  .data :
  {
    . = ALIGN(4);
    __data_start = .;
    *(.data .data.* .sdata .sdata.*)
    . = ALIGN(4);
  } > DATA AT > CODE
  __data_load = LOADADDR(.data);

  /* One thread, so one thread-local block, which tp points to: newlib keeps
     nothing there, picolibc its errno. The linker lets .tbss take no room,
     so .tbss_space reserves it. */
  .tdata :
  {
    __tls_start = .;
    *(.tdata .tdata.*)
    . = ALIGN(4);
    __data_end = .;
  } > DATA AT > CODE
  ASSERT(LOADADDR(.tdata) - __data_load == ADDR(.tdata) - __data_start,
         ".data and .tdata are not stored as they lie in RAM")
  .tbss (NOLOAD) :
  {
    *(.tbss .tbss.* .tcommon)
  } > DATA
  .tbss_space (NOLOAD) :
  {
    . = ADDR(.tbss) + SIZEOF(.tbss);
  } > DATA

  /* Cleared by the reset handler, the thread-local zeros with it. */
  .bss (NOLOAD) :
  {
    . = ALIGN(4);
    *(.sbss .sbss.* .bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end = .;
  } > DATA
  __bss_start = ADDR(.tbss);

  /* The heap (stdout's buffer, printf's conversions) grows up from here. */
  __heap_start = .;

  __stack_top = ORIGIN(DATA) + LENGTH(DATA);
  __stack_bottom = __stack_top - __stack_size;
  __heap_end = __stack_bottom;
  ASSERT(__heap_start <= __stack_bottom, "data, bss and stack do not fit in DATA")
}
