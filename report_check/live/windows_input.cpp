#include "live/live_input.h"
#include "live/live_capture.h"
#include "live/tcp_address.h"
#include "live/windows_command.h"
#include "live/windows_console.h"
#include "live/windows_serial.h"
#include "live/windows_socket.h"
#include "live/windows_system.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Where a live capture comes from, and how to take what it has now.
enum class Source {
    pipe,      // an anonymous or named pipe: looked into, then read without waiting
    com_port,  // read with the port's timeouts
    other,     // anything that can only be read waiting (a console, a pipe Wine cannot look into): by a thread
    socket,    // a console over TCP: waited on for poll_ms at most
};

// A thread that reads `in`, waiting, while the read loop takes what it has
// read every few milliseconds, so that the time limit and Ctrl-C hold
// whatever the input. Shared with the thread, which may outlive the read
// while it waits in ReadFile: then it is cancelled, and left to end.
struct WaitingReader {
    HANDLE in = nullptr;
    CRITICAL_SECTION lock;
    std::string bytes;  // read, not yet taken
    bool ended = false;
    bool failed = false;
    DWORD error = 0;
    HANDLE thread = nullptr;

    static DWORD WINAPI run(void* self)
    {
        WaitingReader& r = *static_cast<WaitingReader*>(self);
        char chunk[4096];
        for (;;) {
            DWORD got = 0;
            const BOOL ok = ReadFile(r.in, chunk, sizeof chunk, &got, nullptr);
            const DWORD error = GetLastError();
            EnterCriticalSection(&r.lock);
            r.bytes.append(chunk, ok ? got : 0);
            const bool end = !ok || got == 0;
            if (end) {
                r.ended = true;
                r.failed = !ok && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF &&
                           error != ERROR_OPERATION_ABORTED;
                r.error = error;
            }
            LeaveCriticalSection(&r.lock);
            if (end) {
                return 0;
            }
        }
    }

    // What has been read since the last call: bytes, 0 for nothing yet, -1
    // at the end.
    long take(char* chunk, std::size_t size)
    {
        EnterCriticalSection(&lock);
        const std::size_t got = std::min(size, bytes.size());
        bytes.copy(chunk, got);
        bytes.erase(0, got);
        const bool end = got == 0 && ended;
        LeaveCriticalSection(&lock);
        return end ? -1 : static_cast<long>(got);
    }
};

WaitingReader* start_waiting_reader(HANDLE in)
{
    auto* reader = new WaitingReader;
    reader->in = in;
    InitializeCriticalSection(&reader->lock);
    reader->thread = CreateThread(nullptr, 0, WaitingReader::run, reader, 0, nullptr);
    if (reader->thread == nullptr) {
        reader->ended = reader->failed = true;
    }
    return reader;
}

// The reader done with: freed once its thread has ended; a thread still
// waiting in ReadFile is cancelled, and if it does not end it keeps its
// reader until the checker exits.
void stop_waiting_reader(WaitingReader* reader)
{
    if (reader->thread != nullptr) {
        if (WaitForSingleObject(reader->thread, 0) != WAIT_OBJECT_0) {
            CancelSynchronousIo(reader->thread);
        }
        const bool ended = WaitForSingleObject(reader->thread, 200) == WAIT_OBJECT_0;
        CloseHandle(reader->thread);
        if (!ended) {
            return;
        }
    }
    DeleteCriticalSection(&reader->lock);
    delete reader;
}

// What a live read takes its bytes from.
struct Input {
    HANDLE in = nullptr;
    Source source = Source::other;
    SOCKET socket = INVALID_SOCKET;  // Source::socket
    WaitingReader* waiting = nullptr;  // Source::other
};

// What the input has now: bytes, 0 for nothing yet, -1 at its end
// (`end.error` then says whether by an error).
long take_now(Input& input, char* chunk, std::size_t size, ReadEnd& end)
{
    long got = 0;
    if (input.source == Source::pipe) {
        got = read_pipe_now(input.in, chunk, static_cast<DWORD>(size));
        const DWORD error = got < 0 ? GetLastError() : 0;
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
            // Wine cannot look into a pipe of the system it runs on.
            input.source = Source::other;
            input.waiting = start_waiting_reader(input.in);
            return 0;
        }
        // A broken pipe is the end of input; anything else an error.
        end.error = got < 0 && error != ERROR_BROKEN_PIPE && error != ERROR_NO_DATA;
    } else if (input.source == Source::other) {
        got = input.waiting->take(chunk, size);
        end.error = got < 0 && input.waiting->failed;
    } else if (input.source == Source::socket) {
        got = read_socket_now(input.socket, chunk, static_cast<int>(size), end.error);
    } else {
        // The port's timeouts return a read after a few poll_ms at most.
        DWORD read = 0;
        got = ReadFile(input.in, chunk, static_cast<DWORD>(size), &read, nullptr) ? static_cast<long>(read) : -1;
        end.error = got < 0;
    }
    return got;
}

// Reads the input until the report's TDH line, the end of input, the time
// limit, a report that fell quiet, Ctrl-C or Ctrl-Break or, with a command,
// the command's end. A command whose console is a socket has its standard
// output drained beside it.
ReadEnd read_until_done(Input input, Command* command, LiveCapture& capture, Clock::time_point start)
{
    ReadEnd end;
    char chunk[4096];
    if (input.source == Source::other) {
        input.waiting = start_waiting_reader(input.in);
    }
    while (end.open && !capture.reader.complete() && interrupting_signal() == 0) {
        // Each read returns within poll_ms, so the bounds are checked often enough.
        if (wait_for_next_byte(capture, start) == 0) {
            break;
        }
        const long got = take_now(input, chunk, sizeof chunk, end);
        if (got < 0) {
            end.open = false;
        } else if (got > 0) {
            (input.source == Source::socket ? take_socket_chunk : take_chunk)(capture, chunk,
                                                                              static_cast<std::size_t>(got), start);
        }
        if (command != nullptr) {
            read_stderr(*command, capture.live);
            if (input.source == Source::socket) {
                drain_stdout(*command, capture.live);
            }
        }
        if (got == 0 && input.source != Source::com_port && input.source != Source::socket) {
            Sleep(poll_ms);
        }
    }
    if (input.waiting != nullptr) {
        stop_waiting_reader(input.waiting);
    }
    return end;
}

// A capture that no command of the checker's writes, read live.
ReadResult read_live(const Input& input, const LiveOptions& options, Clock::time_point start,
                     const char* times_from)
{
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, times_from, false, 0);
    const ReadEnd end = read_until_done(input, nullptr, capture, start);
    return finish_capture(capture, end.error);
}

long milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000) : -1; }

// Step for step as read_tcp in live/posix_input.cpp.
bool read_tcp(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    TcpAddress address;
    if (options.baud != 0) {
        error = "--baud applies to a COM port only";
        return false;
    }
    if (!parse_tcp_address(path, address, error)) {
        return false;
    }
    const Clock::time_point start = Clock::now();
    const Connection connection = connect_tcp(address, milliseconds(options.time_limit));
    if (connection.socket == INVALID_SOCKET) {
        error = connection.error;
        return false;
    }
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, "connecting", false, 0);
    capture.live.address = address.shown;
    Input input;
    input.source = Source::socket;
    input.socket = connection.socket;
    const ReadEnd end = read_until_done(input, nullptr, capture, start);
    close_tcp(connection.socket);
    result = finish_capture(capture, end.error);
    return true;
}

// Step for step as connect_console in live/posix_input.cpp, the command's
// pipes looked into every few milliseconds.
Connection connect_console(const TcpAddress& address, Command& command, LiveCapture& capture)
{
    for (;;) {
        Connection made = connect_tcp(address, 100);
        if (made.socket != INVALID_SOCKET) {
            capture.live.connect_seconds = seconds_since(command.start);
        }
        if (made.socket != INVALID_SOCKET || !made.refused || interrupting_signal() != 0 || all_ended(command)) {
            return made;
        }
        if (wait_for_next_byte(capture, command.start) == 0) {
            made.error += " (tried for " + std::to_string(static_cast<long>(capture.live.time_limit)) +
                          " s, the time limit)";
            return made;
        }
        read_stderr(command, capture.live);
        drain_stdout(command, capture.live);
        Sleep(20);
    }
}

bool read_com_port(const char* path, const std::string& device, const LiveOptions& options, ReadResult& result,
                   std::string& error)
{
    const HANDLE port = open_com_port(path, device, error);
    if (port == INVALID_HANDLE_VALUE) {
        return false;
    }
    // What the port held before it was opened goes; cleared before it is set
    // up, not after, so that nothing sent once it is set up is lost.
    PurgeComm(port, PURGE_RXCLEAR);
    PortSettings line;
    if (set_com_port(port, options.baud, line, error)) {
        result = read_live({port, Source::com_port}, options, Clock::now(), "opening the device");
    }
    restore_com_port(line);
    CloseHandle(port);
    return error.empty();
}

} // namespace

bool read_capture(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    catch_interruptions(error);
    if (is_tcp_address(path)) {
        return read_tcp(path, options, result, error);
    }
    const std::string device = com_port_device(path);
    if (!device.empty()) {
        return read_com_port(path, device, options, result, error);
    }
    if (options.baud != 0) {
        error = "--baud applies to a COM port only";
        return false;
    }
    const bool standard_input = std::strcmp(path, "-") == 0;
    if (!standard_input) {
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = "it is a directory, not a capture";
            return false;
        }
    }
    const HANDLE in = standard_input ? GetStdHandle(STD_INPUT_HANDLE)
                                     : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE || in == nullptr) {
        // The C library's words for the common causes, as on every system.
        const DWORD code = GetLastError();
        error = "cannot open: " + (standard_input                                          ? std::string("no standard input")
                                   : code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::strerror(ENOENT)
                                   : code == ERROR_ACCESS_DENIED                                  ? std::strerror(EACCES)
                                                                                           : system_message(code));
        return false;
    }
    const DWORD type = GetFileType(in);
    if (type == FILE_TYPE_DISK) {
        // Bytes as they are: no CR LF translation, no end at a Ctrl-Z.
        const int fd = standard_input ? _fileno(stdin) : _open_osfhandle(reinterpret_cast<intptr_t>(in), _O_RDONLY);
        _setmode(fd, _O_BINARY);
        std::FILE* file = standard_input ? stdin : _fdopen(fd, "rb");
        if (file == nullptr) {
            error = "cannot read: " + std::string(std::strerror(errno));
            return false;
        }
        result = read_report(file, options.strip);
        if (!standard_input) {
            std::fclose(file);
        }
        return true;
    }
    result = read_live({in, type == FILE_TYPE_PIPE ? Source::pipe : Source::other}, options, Clock::now(),
                       standard_input ? "the start" : "opening the input");
    if (!standard_input) {
        CloseHandle(in);
    }
    return true;
}

// Step for step as in live/posix_input.cpp, so that the two read side by side.
bool run_and_read(char* const* command, const LiveOptions& options, ReadResult& result, std::string& error)
{
    TcpAddress console;
    if (options.console != nullptr && !parse_tcp_address(options.console, console, error)) {
        return false;
    }
    Command running;
    if (!catch_interruptions(error) || !start_command(command, options.allowed_stderr, running, error)) {
        return false;
    }
    LiveCapture capture(options.strip);
    start_capture(capture, options.time_limit, options.quiet_after, "the start of the command", true,
                  static_cast<long>(running.pid));
    Connection connection;
    Input input{running.out, Source::pipe};
    if (options.console != nullptr) {
        capture.live.address = console.shown;
        connection = connect_console(console, running, capture);
        input = {nullptr, Source::socket, connection.socket};
    }
    const bool connected = options.console == nullptr || connection.socket != INVALID_SOCKET;
    const ReadEnd end = connected ? read_until_done(input, &running, capture, running.start) : ReadEnd{};
    end_command(running, capture.live, watch_before_ending(capture, end.open));
    close_command(running);
    if (connection.socket != INVALID_SOCKET) {
        close_tcp(connection.socket);
    }
    if (!connected) {
        error = console_failure(connection.error, capture.live);
        return false;
    }
    result = finish_capture(capture, end.error);
    return true;
}
