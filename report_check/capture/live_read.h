// What only a live input shows: when the report arrived, why reading
// stopped, and for a command that the checker started, how it behaved.
#ifndef REPORT_CHECK_LIVE_READ_H
#define REPORT_CHECK_LIVE_READ_H

#include <string>
#include <vector>

struct LiveRead {
    bool live = false;
    const char* times_from = "";  // what the times below count from
    double time_limit = 0;        // seconds; 0: none
    bool timed_out = false;
    double quiet_after = 0;       // seconds with no byte, once the report has begun, that end the read; 0: never
    bool fell_quiet = false;      // the read ended so, before the TDH line
    std::string interrupted;      // the signal that ended the read, in words ("SIGINT, Ctrl-C"); empty: none
    double banner_seconds = -1;   // -1: never came
    double tdh_seconds = -1;
    long bytes = 0;               // everything read, report or not
    std::string received;         // from a device or FIFO: the bytes themselves, the first 256 KiB
    long lines = 0;
    std::string address;          // a console over TCP: the HOST:PORT it was read from; empty: none
    long telnet_bytes = 0;        // telnet negotiation taken out of what the socket sent
    double connect_seconds = -1;  // with --run --console: when the connection was made, from times_from

    bool command = false;         // the input was a command's standard output
    long pid = 0;
    bool ended_by_itself = false; // all of it, before the checker ended it
    std::string how_it_ended;     // "with exit status 3", "killed by signal 11 (Segmentation fault)"
    long ended_pid = 0;           // the last of its processes to end by itself
    bool left_running = true;     // the command itself was still running at the end
    std::vector<long> left_pids;  // the processes it started that were still running
    long ended_after_line = 0;    // lines read when it ended by itself
    const char* ended_with = "";  // the signal with which the checker ended it
    long stderr_bytes = 0;        // written to standard error before it was ended
    std::string stderr_text;      // the first of them
    long allowed_stderr_lines = 0; // lines on standard error that --allow-stderr names
    std::string allowed_stderr_first;
    long stdout_bytes = 0;        // with --console: the command's standard output, drained unread
};

#endif
