/*
 * Formats the pieces of a sentence: appendf adds printf output of any length to the end of a
 * string, and duration picks the unit of a time by its size.
 */
#include "render/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// A piece of 1 KiB covers every sentence but a long capture name or line.
void appendf(std::string& text, const char* format, ...)
{
    char piece[1024];
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the full length without the closing zero, so 1023 characters fit and 1024
    // need the second pass. A negative length, a format error, adds nothing.
    if (length >= static_cast<int>(sizeof piece)) {
        std::vector<char> whole(static_cast<std::size_t>(length) + 1);
        // The first pass used up args, so it is started afresh.
        va_start(args, format);
        std::vsnprintf(whole.data(), whole.size(), format, args);
        va_end(args);
        text += whole.data();
    } else if (length > 0) {
        text += piece;
    }
}

std::string duration(double seconds)
{
    char text[32];
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}
