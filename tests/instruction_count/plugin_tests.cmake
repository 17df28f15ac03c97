# The instruction_count plugin on small guests with counts known by
# construction, one Thumb and one RISC-V, under the real QEMU. Needs
# qemu-system-arm, qemu-system-riscv32 and the binutils of both targets
# (.ci/steps/35-instruction-count.sh installs them): configuring fails
# without them rather than leaving the plugin untested.
foreach(program IN ITEMS qemu-system-arm qemu-system-riscv32 arm-none-eabi-as arm-none-eabi-ld
    riscv64-unknown-elf-as riscv64-unknown-elf-ld)
  find_program(found_${program} ${program})
  if(NOT found_${program})
    message(FATAL_ERROR "ANALYSER_PLUGIN_TESTS needs ${program}, which is not installed")
  endif()
endforeach()

add_python_cases(instructions.plugin ${CMAKE_CURRENT_LIST_DIR}/plugin_test.py
  ARGUMENTS --plugin $<TARGET_FILE:instruction_count> --work ${CMAKE_CURRENT_BINARY_DIR}/plugin-test
  PROPERTIES TIMEOUT 120 LABELS instructions)
