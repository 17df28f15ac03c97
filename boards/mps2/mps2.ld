/* Memory layout of the MPS2 FPGA images AN385 (Cortex-M3), AN386 (Cortex-M4)
   and AN500 (Cortex-M7), which share one map: code in ZBT SSRAM1 at 0, data
   in ZBT SSRAM2/3 at 0x20000000, 4 MiB each. Both are RAM into which the
   image is loaded whole, so .data is linked and loaded in place and needs no
   copy at start-up. */
MEMORY
{
  CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}

/* The core starts from the vector table at address 0; the entry point only
   tells a debugger where that leads. */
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
    KEEP(*(.init))
    KEEP(*(.fini))
    *(.rodata .rodata.*)
    *(.eh_frame)
    . = ALIGN(4);
  } > CODE

  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > CODE
  .ARM.exidx :
  {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > CODE

  /* Walked by the C library's start-up before main. */
  .preinit_array :
  {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
  } > CODE
  .init_array :
  {
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    PROVIDE_HIDDEN(__init_array_end = .);
  } > CODE
  .fini_array :
  {
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT(.fini_array.*)))
    KEEP(*(.fini_array))
    PROVIDE_HIDDEN(__fini_array_end = .);
  } > CODE

  .data :
  {
    *(.data .data.*)
    . = ALIGN(4);
  } > DATA

  /* Cleared by the C library's start-up (__bss_start__ to __bss_end__). */
  .bss (NOLOAD) :
  {
    __bss_start__ = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    __bss_end__ = .;
  } > DATA

  /* The heap (printf's buffers) grows up from here. */
  end = .;
  __end__ = .;

  /* The stack of the reset handler. The C library's start-up then moves to
     the stack that the debugger or emulator reports through semihosting. */
  __stack_top = ORIGIN(DATA) + LENGTH(DATA);
}
