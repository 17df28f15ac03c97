// The pattern that the reset handler of every board, of either core family,
// paints into the stack's reserve. A
// debugger (or QEMU's monitor) that reads the reserve after the run finds
// the lowest word the stack reached as the first one that differs from it.
#ifndef ANALYSER_STACK_PAINT_H
#define ANALYSER_STACK_PAINT_H

#include <cstdint>

// Not a byte repeated, so that no word of zeros, ones or text matches it.
constexpr std::uint32_t stack_paint = 0x5A17C0DEu;

#endif
