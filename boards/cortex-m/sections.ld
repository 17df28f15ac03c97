/* The sections of every Cortex-M board. A board's memory.ld defines the
   regions CODE (where the image is loaded: flash, or RAM that the loader
   fills) and DATA (RAM), then includes this file.

   DATA holds, from the bottom: .data, .bss, the heap growing up, and at the
   top a fixed stack growing down. The stack has its own reserve so that the
   heap cannot grow into it unnoticed (_sbrk stops at __stack_bottom) and so
   that its depth can be read back from the pattern painted into it. */

/* Enough for printf with %f (under 1 KiB measured) with room to spare. */
__stack_size = 4K;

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
  } > CODE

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
  } > DATA AT > CODE
  __data_load = LOADADDR(.data);

  /* Cleared by the reset handler. */
  .bss (NOLOAD) :
  {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end = .;
  } > DATA

  /* The heap (stdout's buffer, printf's conversions) grows up from here. */
  __heap_start = .;

  __stack_top = ORIGIN(DATA) + LENGTH(DATA);
  __stack_bottom = __stack_top - __stack_size;
  ASSERT(__heap_start <= __stack_bottom, "data, bss and stack do not fit in DATA")
}
