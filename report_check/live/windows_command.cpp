#include "live/windows_command.h"
#include "live/live_input.h"

#include <cstdio>

namespace {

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

std::string command_line(char* const* command)
{
    std::string line;
    for (char* const* word = command; *word != nullptr; word++) {
        line += (word == command ? "" : " ") + quoted(*word);
    }
    return line;
}

// What the command is started with: its standard input, output and error,
// and the job that is to hold it.
struct CommandHandles {
    HANDLE null_input = nullptr;
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE err_read = nullptr;
    HANDLE err_write = nullptr;
    HANDLE job = nullptr;
};

bool open_handles(CommandHandles& handles, std::string& error)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handles.null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, 0, nullptr);
    // Everything the command starts is in the job, and the job's last
    // handle closing ends whatever is still in it: nothing outlives a check.
    handles.job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (handles.null_input == INVALID_HANDLE_VALUE ||
        !CreatePipe(&handles.out_read, &handles.out_write, &inherited, 0) ||
        !CreatePipe(&handles.err_read, &handles.err_write, &inherited, 0) || handles.job == nullptr ||
        !SetInformationJobObject(handles.job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        error = "cannot set up the command's input, output and job: " + system_message(GetLastError());
        return false;
    }
    SetHandleInformation(handles.out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(handles.err_read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// False, with `failure` the system's error code, when it cannot be created.
bool create_suspended(std::string& line, const CommandHandles& handles, PROCESS_INFORMATION& started,
                      Clock::time_point& start, DWORD& failure)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.null_input;
    startup.hStdOutput = handles.out_write;
    startup.hStdError = handles.err_write;
    std::fflush(stdout);
    std::fflush(stderr);
    start = Clock::now();
    // Suspended until it is in the job, so that nothing it starts escapes.
    const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                                        &started);
    failure = GetLastError();
    return created != FALSE;
}

// A start that failed: the process, if created, ended before it ever ran.
void abandon_start(bool created, const PROCESS_INFORMATION& started, const CommandHandles& handles)
{
    if (created) {
        TerminateProcess(started.hProcess, 1);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    CloseHandle(handles.out_read);
    CloseHandle(handles.err_read);
    CloseHandle(handles.job);
}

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

// Waits up to `seconds` for every process of the job to end.
bool wait_for_end(const Command& command, double seconds)
{
    const Clock::time_point began = Clock::now();
    while (active_processes(command.job) > 0 && seconds_since(began) < seconds) {
        Sleep(poll_ms);
    }
    return active_processes(command.job) == 0;
}

// What the command's end is said to be, before anything is done to it: the
// processes still running are those the checker is about to end.
void note_end(const Command& command, bool all_ended, LiveRead& live)
{
    if (all_ended) {
        live.ended_by_itself = true;
        live.how_it_ended = how_it_ended(command.process);
        live.ended_pid = static_cast<long>(command.pid);
        return;
    }
    live.left_running = !has_ended(command.process);
    for (const long pid : job_processes(command.job)) {
        if (pid != static_cast<long>(command.pid)) {
            live.left_pids.push_back(pid);
        }
    }
    if (!live.left_running) {
        live.how_it_ended = how_it_ended(command.process);
    }
}

void end_what_runs(const Command& command, LiveRead& live)
{
    // A console program has no request to end that it could honour
    // (Ctrl-Break would reach the checker's own console too): the job is
    // terminated, every process in it.
    TerminateJobObject(command.job, 1);
    live.ended_with = "TerminateJobObject";
    if (!wait_for_end(command, 5)) {
        live.ended_with = "TerminateJobObject, but some of its processes had not ended 5 s later";
    }
}

} // namespace

bool start_command(char* const* command, const std::vector<std::string>& allowed_stderr, Command& running,
                   std::string& error)
{
    std::string line = command_line(command);
    const DWORD attributes = GetFileAttributesA(command[0]);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::string("cannot start ") + command[0] + ": it is a directory";
        return false;
    }
    CommandHandles handles;
    if (!open_handles(handles, error)) {
        return false;
    }
    PROCESS_INFORMATION started{};
    DWORD failure = 0;
    const bool created = create_suspended(line, handles, started, running.start, failure);
    CloseHandle(handles.out_write);
    CloseHandle(handles.err_write);
    CloseHandle(handles.null_input);
    if (!created || !AssignProcessToJobObject(handles.job, started.hProcess)) {
        error = std::string("cannot start ") + command[0] + ": " +
                system_message(created ? GetLastError() : failure);
        abandon_start(created, started, handles);
        return false;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    running.process = started.hProcess;
    running.pid = started.dwProcessId;
    running.job = handles.job;
    running.out = handles.out_read;
    running.err = handles.err_read;
    running.allowed_stderr = &allowed_stderr;
    return true;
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

void drain_stdout(Command& command, LiveRead& live)
{
    char chunk[4096];
    for (int chunks = 0; command.out != nullptr && chunks < 64; chunks++) {
        const long got = read_pipe_now(command.out, chunk, sizeof chunk);
        if (got <= 0) {
            return;
        }
        live.stdout_bytes += got;
    }
}

bool all_ended(const Command& command) { return active_processes(command.job) == 0; }

void end_command(Command& command, LiveRead& live, double watch)
{
    wait_for_end(command, interrupting_signal() == 0 ? watch : 0);
    read_stderr(command, live);
    flush_stderr(*command.allowed_stderr, command.stderr_pending, live);
    const bool all_ended = active_processes(command.job) == 0;
    note_end(command, all_ended, live);
    if (!all_ended) {
        end_what_runs(command, live);
    }
}

void close_command(Command& command)
{
    if (command.err != nullptr) {
        CloseHandle(command.err);
        command.err = nullptr;
    }
    CloseHandle(command.out);
    CloseHandle(command.process);
    CloseHandle(command.job);
}
