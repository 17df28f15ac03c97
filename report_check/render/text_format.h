// How the verdict's sentences are put together: printf into a string, and a
// time said in milliseconds or seconds, the same in every form.
#ifndef REPORT_CHECK_RENDER_TEXT_FORMAT_H
#define REPORT_CHECK_RENDER_TEXT_FORMAT_H

#include <string>

void appendf(std::string& text, const char* format, ...);

// "599.0 ms" under a second, "21.50 s" from one.
std::string duration(double seconds);

#endif
