#include "live/live_input.h"
#include "live/live_capture.h"
#include "live/windows_console.h"
#include "live/windows_serial.h"
#include "live/windows_system.h"

#include <fcntl.h>
#include <io.h>


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A command that the checker started: the process, the job object that
// holds it and everything it starts, and its standard error.
struct Command {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE job = nullptr;
    HANDLE err = nullptr;
    std::string stderr_pending;
    const std::vector<std::string>* allowed_stderr = nullptr;
};

DWORD active_processes(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) {
        return 0;
    }
    return info.ActiveProcesses;
}

// The processes still in the job.
std::vector<long> job_processes(HANDLE job)
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 256;
    std::vector<long> pids;
    if (QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; i++) {
            pids.push_back(static_cast<long>(ids.list.ProcessIdList[i]));
        }
    }
    return pids;
}

bool has_ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

std::string how_it_ended(HANDLE process)
{
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    // An NTSTATUS is a crash (0xC0000005 an access violation), not a status.
    if (code >= 0xc0000000u) {
        char text[64];
        std::snprintf(text, sizeof text, "with exception 0x%08lX", static_cast<unsigned long>(code));
        return text;
    }
    return "with exit status " + std::to_string(code);
}

// What a pipe holds now, without waiting: bytes read, 0 for nothing yet, -1
// at its end (every writer closed it) or on an error.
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
    if (!ReadFile(pipe, chunk, std::min(available, size), &got, nullptr)) {
        return -1;
    }
    return static_cast<long>(got);
}

void read_stderr(Command& command, LiveRead& live)
{
    char chunk[4096];
    for (int chunks = 0; command.err != nullptr && chunks < 64; chunks++) {
        const long got = read_pipe_now(command.err, chunk, sizeof chunk);
        if (got == 0) {
            return;
        }
        if (got < 0) {
            CloseHandle(command.err);
            command.err = nullptr;
            return;
        }
        take_stderr(*command.allowed_stderr, command.stderr_pending, chunk, static_cast<std::size_t>(got), live);
    }
}

// Waits up to `seconds` for every process of the job to end.
bool wait_for_end(const Command& command, double seconds)
{
    const Clock::time_point began = Clock::now();
    while (active_processes(command.job) > 0 && seconds_since(began) < seconds) {
        Sleep(poll_ms);
    }
    return active_processes(command.job) == 0;
}

// The command watched for `watch` seconds, then, if anything of it still
// runs, the whole job ended; its standard error read to that point.
void end_command(Command& command, LiveRead& live, double watch)
{
    wait_for_end(command, interrupting_signal() == 0 ? watch : 0);
    read_stderr(command, live);
    flush_stderr(*command.allowed_stderr, command.stderr_pending, live);
    if (active_processes(command.job) == 0) {
        live.ended_by_itself = true;
        live.how_it_ended = how_it_ended(command.process);
        live.ended_pid = static_cast<long>(command.pid);
    } else {
        live.left_running = !has_ended(command.process);
        for (const long pid : job_processes(command.job)) {
            if (pid != static_cast<long>(command.pid)) {
                live.left_pids.push_back(pid);
            }
        }
        if (!live.left_running) {
            live.how_it_ended = how_it_ended(command.process);
        }
        // A console program has no request to end that it could honour
        // (Ctrl-Break would reach the checker's own console too): the job is
        // terminated, every process in it.
        TerminateJobObject(command.job, 1);
        live.ended_with = "TerminateJobObject";
        if (!wait_for_end(command, 5)) {
            live.ended_with = "TerminateJobObject, but some of its processes had not ended 5 s later";
        }
    }
    if (command.err != nullptr) {
        CloseHandle(command.err);
        command.err = nullptr;
    }
}

// Where a live capture comes from, and how to take what it has now.
enum class Source {
    pipe,      // an anonymous or named pipe: looked into, then read without waiting
    com_port,  // read with the port's timeouts
    other,     // anything that can only be read waiting (a console, a pipe Wine cannot look into): by a thread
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

// Reads `in` until the report's TDH line, the end of input, the time limit,
// a report that fell quiet, Ctrl-C or Ctrl-Break or, with a command, the
// command's end.
ReadResult read_live(HANDLE in, Source source, Command* command, const LiveOptions& options, Clock::time_point start,
                     const char* times_from)
{
    LiveCapture capture;
    start_capture(capture, options.time_limit, options.quiet_after, times_from, command != nullptr,
                  command != nullptr ? static_cast<long>(command->pid) : 0);
    bool open = true;
    bool read_error = false;
    char chunk[4096];
    WaitingReader* waiting = source == Source::other ? start_waiting_reader(in) : nullptr;
    while (open && !capture.reader.complete() && interrupting_signal() == 0) {
        // Each read returns within poll_ms, so the bounds are checked often enough.
        if (wait_for_next_byte(capture, start) == 0) {
            break;
        }
        long got = 0;
        if (source == Source::pipe) {
            got = read_pipe_now(in, chunk, sizeof chunk);
            const DWORD error = got < 0 ? GetLastError() : 0;
            if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
                // Wine cannot look into a pipe of the system it runs on.
                source = Source::other;
                waiting = start_waiting_reader(in);
                continue;
            }
            // A broken pipe is the end of input; anything else an error.
            read_error = got < 0 && error != ERROR_BROKEN_PIPE && error != ERROR_NO_DATA;
        } else if (source == Source::other) {
            got = waiting->take(chunk, sizeof chunk);
            read_error = got < 0 && waiting->failed;
        } else {
            // The port's timeouts return a read after a few poll_ms at most.
            DWORD size = 0;
            got = ReadFile(in, chunk, sizeof chunk, &size, nullptr) ? static_cast<long>(size) : -1;
            read_error = got < 0;
        }
        if (got < 0) {
            open = false;
        } else if (got > 0) {
            take_chunk(capture, chunk, static_cast<std::size_t>(got), start);
        }
        if (command != nullptr) {
            read_stderr(*command, capture.live);
        }
        if (got == 0 && source != Source::com_port) {
            Sleep(poll_ms);
        }
    }
    if (waiting != nullptr) {
        stop_waiting_reader(waiting);
    }
    if (command != nullptr) {
        end_command(*command, capture.live, watch_before_ending(capture, open));
    }
    return finish_capture(capture, read_error);
}

bool read_com_port(const char* path, const std::string& device, const LiveOptions& options, ReadResult& result,
                   std::string& error)
{
    const HANDLE port = open_com_port(path, device, error);
    if (port == INVALID_HANDLE_VALUE) {
        return false;
    }
    PortSettings line;
    if (set_com_port(port, options.baud, line, error)) {
        PurgeComm(port, PURGE_RXCLEAR);
        result = read_live(port, Source::com_port, nullptr, options, Clock::now(), "opening the device");
    }
    restore_com_port(line);
    CloseHandle(port);
    return error.empty();
}

// One argument quoted for CreateProcess, as the C runtime splits a command
// line: quotes around it when it holds blanks or quotes, each quote and the
// backslashes before it escaped.
std::string quoted(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        return word;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

} // namespace

bool read_capture(const char* path, const LiveOptions& options, ReadResult& result, std::string& error)
{
    catch_interruptions(error);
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
        result = read_report(file);
        if (!standard_input) {
            std::fclose(file);
        }
        return true;
    }
    result = read_live(in, type == FILE_TYPE_PIPE ? Source::pipe : Source::other, nullptr, options,
                       Clock::now(), standard_input ? "the start" : "opening the input");
    if (!standard_input) {
        CloseHandle(in);
    }
    return true;
}

bool run_and_read(char* const* command, const LiveOptions& options, ReadResult& result, std::string& error)
{
    catch_interruptions(error);
    std::string line;
    for (char* const* word = command; *word != nullptr; word++) {
        line += (word == command ? "" : " ") + quoted(*word);
    }
    const DWORD attributes = GetFileAttributesA(command[0]);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::string("cannot start ") + command[0] + ": it is a directory";
        return false;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE err_read = nullptr;
    HANDLE err_write = nullptr;
    const HANDLE null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                          OPEN_EXISTING, 0, nullptr);
    // Everything the command starts is in the job, and the job's last
    // handle closing ends whatever is still in it: nothing outlives a check.
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (null_input == INVALID_HANDLE_VALUE || !CreatePipe(&out_read, &out_write, &inherited, 0) ||
        !CreatePipe(&err_read, &err_write, &inherited, 0) || job == nullptr ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        error = "cannot set up the command's input, output and job: " + system_message(GetLastError());
        return false;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION started{};
    std::fflush(stdout);
    std::fflush(stderr);
    const Clock::time_point start = Clock::now();
    // Suspended until it is in the job, so that nothing it starts escapes.
    const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                                        &started);
    const DWORD failure = GetLastError();
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(null_input);
    if (!created || !AssignProcessToJobObject(job, started.hProcess)) {
        error = std::string("cannot start ") + command[0] + ": " +
                system_message(created ? GetLastError() : failure);
        if (created) {
            TerminateProcess(started.hProcess, 1);
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
        }
        CloseHandle(out_read);
        CloseHandle(err_read);
        CloseHandle(job);
        return false;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    Command running;
    running.process = started.hProcess;
    running.pid = started.dwProcessId;
    running.job = job;
    running.err = err_read;
    running.allowed_stderr = &options.allowed_stderr;
    result = read_live(out_read, Source::pipe, &running, options, start, "the start of the command");
    CloseHandle(out_read);
    CloseHandle(started.hProcess);
    CloseHandle(job);
    return true;
}
