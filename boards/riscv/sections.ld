/* The sections of every RISC-V board. A board's memory.ld defines the
   regions CODE (where the image is loaded: flash, or RAM that the loader
   fills) and DATA (RAM) and the symbol __stack_size, then includes this
   file. The link adds __heap_needed (cmake/BoardLink.cmake): the heap
   the C library takes for standard output's buffer and printf.

   DATA holds, from the bottom: .data, the thread-local block, .bss, the
   heap growing up, and at the top a fixed stack growing down, with its own
   reserve as on the Cortex-M boards (boards/cortex-m/sections.ld). */

/* Three segments, so that a loader writes each where it belongs, as on the
   Cortex-M boards: the code and constants to CODE, the initial values of
   .data after them in CODE, and .bss, which has no contents, at its place
   in RAM. The thread-local block has a segment of its own as well, which
   the linker needs to place its variables relative to tp. The code segment
   is read and executed only: the table of constructors in it, which the
   linker takes for writable data, is only ever read. */
PHDRS
{
  code PT_LOAD FLAGS(5);
  data PT_LOAD;
  bss PT_LOAD;
  tls PT_TLS;
}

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
  } > CODE :code

  /* Walked by the reset handler before main. */
  .init_array :
  {
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.preinit_array))
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  } > CODE :code

  /* Linked at its place in RAM, stored in CODE after the rest, and copied
     by the reset handler, with the thread-local block's initial values
     after it. GCC puts small variables in .sdata and .sbss; with no
     __global_pointer$ defined they are reached like any others. .sdata
     comes first, so that a link that sorts sections by name keeps .data's
     order within .data. */
  .data :
  {
    . = ALIGN(4);
    __data_start = .;
    *(.sdata .sdata.*)
    *(.data .data.*)
    . = ALIGN(4);
  } > DATA AT > CODE :data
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
  } > DATA AT > CODE :data :tls
  ASSERT(LOADADDR(.tdata) - __data_load == ADDR(.tdata) - __data_start,
         ".data and .tdata are not stored as they lie in RAM")
  .tbss (NOLOAD) :
  {
    *(.tbss .tbss.* .tcommon)
  } > DATA AT > DATA :tls
  .tbss_space (NOLOAD) :
  {
    . = ADDR(.tbss) + SIZEOF(.tbss);
  } > DATA AT > DATA :bss

  /* Cleared by the reset handler, the thread-local zeros with it; stored
     nowhere, so its load address is its own address in RAM. */
  .bss (NOLOAD) :
  {
    . = ALIGN(4);
    *(.sbss .sbss.* .bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end = .;
  } > DATA AT > DATA :bss
  __bss_start = ADDR(.tbss);

  /* The heap (stdout's buffer, printf's conversions) grows up from here. */
  __heap_start = .;

  __stack_top = ORIGIN(DATA) + LENGTH(DATA);
  __stack_bottom = __stack_top - __stack_size;
  __heap_end = __stack_bottom;
  ASSERT(__heap_start + __heap_needed <= __stack_bottom,
         "RAM too small: .data, .bss, the heap for standard output's buffer and printf (__heap_needed) and the stack (__stack_size) do not fit in DATA")
}
