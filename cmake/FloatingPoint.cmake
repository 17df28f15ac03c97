# Strict single-precision semantics for every target.
#
# -ffp-contract=off: no fused multiply-add. GCC fuses a*b+c by default
#   wherever the target has FMA (aarch64, x86-64 with -march=native), which
#   changes the last digits of most spectrum lines.
# -fno-fast-math: undoes a -ffast-math that a user may have added; it must come
#   before -ffp-contract=off, which it would otherwise reset.
# -msse2 -mfpmath=sse on 32-bit x86: the x87 unit keeps intermediates in
#   80-bit registers, so results would depend on register allocation.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-fno-fast-math -ffp-contract=off)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|X86|x86_64|AMD64)$")
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
else()
  message(FATAL_ERROR "Only GCC and Clang are supported: the floating-point flags above have no checked equivalent for ${CMAKE_CXX_COMPILER_ID}.")
endif()
