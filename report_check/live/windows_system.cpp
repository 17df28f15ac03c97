/*
 * Gives the other Windows files error texts and a pipe read that does not wait for data.
 */
#include "live/windows_system.h"

#include <algorithm>

std::string system_message(DWORD code)
{
    char* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast; LocalFree
    // must release it. A code without a text becomes "error " and its number.
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = size > 0 && text != nullptr ? std::string(text, size) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

long read_pipe_now(HANDLE pipe, char* chunk, DWORD size)
{
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        return -1;
    }
    if (available == 0) {
        return 0;
    }
    DWORD got = 0;
    // Asking for no more than the peek found keeps ReadFile from blocking. With 10 bytes waiting
    // and room for 4, it takes 4 and leaves 6 for the next call.
    if (!ReadFile(pipe, chunk, std::min(available, size), &got, nullptr)) {
        return -1;
    }
    return static_cast<long>(got);
}
