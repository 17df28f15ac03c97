// A RISC-V board image whose trap report traps again: after one line it
// locks every access to the UART away (a locked PMP region binds machine
// mode too) and runs an illegal instruction, so that the report's own
// console write faults. The board must then stop, reset or sleep at once,
// not report the second trap, and the third, without end; the end-to-end
// case "fault" of this image checks that it does.
#include "analyser_board.h"

#include <cstdint>
#include <cstdio>

int main()
{
    std::puts("about to fault");
    std::fflush(stdout);
    // A naturally aligned power-of-two region (NAPOT) of 4 KiB holding the
    // UART's registers: pmpaddr is its address over 4 with the low bits
    // giving its size; its configuration byte is locked (0x80), NAPOT
    // (0x18), and grants neither read, write nor execute.
    constexpr std::uint32_t region = board::uart_base & ~std::uint32_t{0xFFF};
    constexpr std::uint32_t address = (region >> 2) | 0x1FF;
    constexpr std::uint32_t locked_no_access = 0x98;
    __asm__ __volatile__(".option push\n\t.option arch, +zicsr\n\t"
                         "csrw pmpaddr0, %0\n\tcsrw pmpcfg0, %1\n\t.option pop"
                         :
                         : "r"(address), "r"(locked_no_access));
    __asm__ __volatile__("unimp");
    std::puts("survived the fault");
    std::fflush(stdout);
    return 0;
}
