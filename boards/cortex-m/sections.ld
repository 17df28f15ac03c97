/* The sections of every Cortex-M board. A board's memory.ld defines the
   regions CODE (where the image is loaded: flash, or RAM that the loader
   fills) and DATA (RAM) and the symbol __stack_size, then includes this
   file. The link adds __heap_needed (cmake/BoardLink.cmake): the
   heap the C library takes for standard output's buffer and printf.

   DATA holds, from the bottom: .data, .bss, the heap growing up, and at the
   top a fixed stack growing down. The stack has its own reserve so that the
   heap cannot grow into it unnoticed (_sbrk stops at __stack_bottom) and so
   that its depth can be read back from the pattern painted into it. */

/* Three segments, so that a loader writes each where it belongs: the code
   and constants to CODE, the initial values of .data after them in CODE
   (the reset handler copies them to RAM), and .bss, which has no contents,
   at its place in RAM. With .bss in the segment of .data, a loader would
   clear it at the address in CODE that follows the stored .data: in flash,
   which QEMU reports as an invalid write. */
PHDRS
{
  code PT_LOAD;
  data PT_LOAD;
  bss PT_LOAD;
}

/* The core starts from the vector table at the start of CODE; the entry
   point only tells a debugger or loader where that leads. */
ENTRY(reset_handler)

SECTIONS
{
  .text :
  {
    /* Read by the core at reset: the initial main stack pointer, then the
       handlers, the first of which is the reset handler. */
    LONG(__stack_top)
    KEEP(*(.vectors))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > CODE :code

  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > CODE
  .ARM.exidx :
  {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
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
     by the reset handler: on a flash part there is no other way for
     initialised variables to reach RAM, and on a board whose loader fills
     RAM the copy costs a few hundred bytes once. */
  .data :
  {
    . = ALIGN(4);
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(4);
    __data_end = .;
  } > DATA AT > CODE :data
  __data_load = LOADADDR(.data);

  /* Cleared by the reset handler; stored nowhere, so its load address is
     its own address in RAM. */
  .bss (NOLOAD) :
  {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end = .;
  } > DATA AT > DATA :bss

  /* The heap (stdout's buffer, printf's conversions) grows up from here. */
  __heap_start = .;

  __stack_top = ORIGIN(DATA) + LENGTH(DATA);
  __stack_bottom = __stack_top - __stack_size;
  ASSERT(__heap_start + __heap_needed <= __stack_bottom,
         "RAM too small: .data, .bss, the heap for standard output's buffer and printf (__heap_needed) and the stack (__stack_size) do not fit in DATA")
}
