// The system calls under newlib's stdio, for a board with one console and
// no files: what a hosted C library gets from its kernel. Built for every
// board linked with newlib, of either core family (picolibc's stdio ends in
// boards/riscv/picolibc_stdio.cpp instead).
#include "analyser_console.h"
#include "analyser_fault.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

extern "C" {

// Placed by the linker script (sections.ld): the heap lies between them.
extern char __heap_start[];
extern char __stack_bottom[];

// The end of the heap in use, at a plain symbol so that a debugger can read
// how much heap the run took.
char* heap_end = __heap_start;

void* _sbrk(std::ptrdiff_t increment)
{
    // The stack has a reserve of its own above the heap; growing into it
    // would overwrite what the stack holds.
    if (increment > __stack_bottom - heap_end) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    char* const start = heap_end;
    heap_end += increment;
    return start;
}

int _write(int fd, const char* text, int length)
{
    if (fd != 1 && fd != 2) {
        errno = EBADF;
        return -1;
    }
    if (!console_write(text, static_cast<std::size_t>(length))) {
        errno = EIO;
        return -1;
    }
    return length;
}

// The console is a character device, a terminal. newlib asks when it gives
// a stream its buffer; standard output is line-buffered either way, since
// newlib marks it so when it sets it up (measured: one _write per line of
// the report whether this says a character device, a regular file or
// fails, and whatever _isatty says).
int _fstat(int fd, struct stat* status)
{
    if (fd < 0 || fd > 2) {
        errno = EBADF;
        return -1;
    }
    *status = {};
    status->st_mode = S_IFCHR;
    return 0;
}

int _isatty(int fd)
{
    return fd >= 0 && fd <= 2 ? 1 : 0;
}

// Nothing is ever read, seeked or closed; the calls exist because stdio
// refers to them.
int _read(int, char*, int)
{
    return 0;
}

int _lseek(int, int, int)
{
    errno = ESPIPE;
    return -1;
}

int _close(int)
{
    errno = EBADF;
    return -1;
}

// A board has no process to end: an exit (abort's, say) is reported and
// ends in a reset, as a fault does.
[[noreturn]] void _exit(int)
{
    constexpr char line[] = "program exited\n";
    stop_with(line, sizeof line - 1);
}

int _kill(int, int)
{
    errno = EINVAL;
    return -1;
}

int _getpid()
{
    return 1;
}

}  // extern "C"
