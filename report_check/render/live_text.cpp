/*
 * Describes a live read in lines headed "live:" or "run:", each ending in a newline so that a
 * caller can take the first as a summary. How the read ended comes first, then what a TCP
 * connection adds, then, if a command was run, how its process ended and what it wrote to standard
 * error. A capture that was not read live gives an empty string.
 */
#include "render/live_text.h"

#include "capture/excerpt.h"
#include "render/text_format.h"

namespace {

// What a console over TCP adds: where it was read from, and what was not
// the console's own.
std::string tcp_text(const LiveRead& live)
{
    std::string text;
    // An empty address means that the read did not go over TCP.
    if (live.address.empty()) {
        return text;
    }
    appendf(text, "live: read over TCP from %s", live.address.c_str());
    // A negative time means there is none to show, and the sentence goes on without it.
    if (live.connect_seconds >= 0) {
        appendf(text, ", connected %s after %s", duration(live.connect_seconds).c_str(), live.times_from);
    }
    appendf(text, "; the connection closed after the read\n");
    if (live.telnet_bytes > 0) {
        appendf(text, "live: telnet negotiation removed: %ld bytes\n", live.telnet_bytes);
    }
    if (live.stdout_bytes > 0) {
        appendf(text, "run: %ld byte(s) on standard output, not its console (--console): read and dropped\n",
                live.stdout_bytes);
    }
    return text;
}

} // namespace

std::string live_text(const LiveRead& live, bool complete)
{
    std::string text;
    if (!live.live) {
        return text;
    }
    // The first case that holds wins, so a TDH line that came is reported even if a later flag is
    // set too.
    if (live.tdh_seconds >= 0) {
        appendf(text, "live: TDH line %s after %s (banner after %s)\n", duration(live.tdh_seconds).c_str(),
                live.times_from, duration(live.banner_seconds).c_str());
    } else if (live.timed_out) {
        appendf(text, "live: the time limit of %g s passed before the TDH line came\n", live.time_limit);
    } else if (live.fell_quiet) {
        appendf(text, "live: nothing came for %g s before the TDH line (--quiet-after): the read ended there\n",
                live.quiet_after);
    } else if (!live.interrupted.empty()) {
        // What is left is input that just stopped. A program that ended by itself is passed over
        // here, since the run line below tells of it.
        appendf(text, "live: interrupted by %s before the TDH line came\n", live.interrupted.c_str());
    } else if (!complete && !live.ended_by_itself) {
        appendf(text, "live: the input ended before the TDH line\n");
    }
    text += tcp_text(live);
    if (!live.command) {
        return text;
    }
    if (live.ended_by_itself) {
        // The process that ended last may not be the one started: with pid 100 and ended_pid 104
        // the line adds pid 104 in brackets.
        const std::string last =
            live.ended_pid != live.pid ? " (pid " + std::to_string(live.ended_pid) + ", the last of its processes)" : "";
        appendf(text, "run: pid %ld ended by itself, %s%s, after line %ld, %s\n", live.pid,
                live.how_it_ended.c_str(), last.c_str(), live.ended_after_line,
                complete ? "after the TDH line: the program should stay alive after its report"
                : "before the report was complete");
    } else if (live.left_running) {
        appendf(text, "run: pid %ld was still running and was ended with %s\n", live.pid, live.ended_with);
    } else {
        // A launcher such as setsid, or a shell that put the program in the
        // background: the program it left behind is the one that counts.
        std::string pids;
        // Joined with commas, so 41 and 42 become "41, 42".
        for (const long pid : live.left_pids) {
            pids += (pids.empty() ? "" : ", ") + std::to_string(pid);
        }
        appendf(text, "run: pid %ld ended %s and left %zu process(es) running (pid %s), ended with %s\n",
                live.pid, live.how_it_ended.c_str(), live.left_pids.size(), pids.c_str(), live.ended_with);
    }
    // Allowed lines are reported apart from stderr_bytes, so both lines can appear for one run.
    if (live.allowed_stderr_lines > 0) {
        appendf(text, "run: %ld line(s) on standard error seen and allowed (--allow-stderr), the first %s\n",
                live.allowed_stderr_lines, excerpt(live.allowed_stderr_first).c_str());
    }
    if (live.stderr_bytes > 0) {
        const std::string& written = live.stderr_text;
        // Without a newline, substr takes all that was written as the first line.
        appendf(text, "run: %ld byte(s) on standard error before it was ended, the first line %s\n",
                live.stderr_bytes, excerpt(written.substr(0, written.find('\n'))).c_str());
    }
    return text;
}
