// QEMU's virt machine resets through its SiFive test device at 0x100000:
// writing 0x7777 asks for a system reset, which ends QEMU under -no-reboot.
#include "board_reset.h"

#include <cstdint>

void reset_board()
{
    constexpr std::uint32_t test_device = 0x100000;
    constexpr std::uint32_t reset_request = 0x7777;
    *reinterpret_cast<volatile std::uint32_t*>(test_device) = reset_request;
    for (;;) {
        __asm__ __volatile__("wfi");
    }
}
