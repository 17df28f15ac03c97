// Which terminal program made a capture, where the capture shows it: a
// header line that only one program writes, or the shape of the timestamp
// it puts before each line. Known so that advice can name that program's own
// setting rather than a program the user does not have.
//
//   PuTTY        its log header, written each time a log is opened (and so
//                again each time an appended log is opened):
//                "=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=~=~=~=~=~=~=~="
//   Tera Term    the timestamp of its log, in each of its forms:
//                "[2017-06-04 21:12:40.123] "      (today's local time)
//                "[Sun Jun  4 21:12:40.123 2017] " (the default of older versions)
//                "[0 00:00:01.234] "               (elapsed since the log began)
//   Arduino IDE  its serial monitor's "Show timestamp": "23:24:14.141 -> "
//   journalctl   the systemd journal's short form, a program's output read
//                back from the journal: "Jan 03 17:00:00 host analyse_signal_2[1234]: "
//
// RealTerm's and CoolTerm's captures are the bytes as they came, and tell
// nothing of their program.
#ifndef REPORT_CHECK_TERMINAL_PROGRAM_H
#define REPORT_CHECK_TERMINAL_PROGRAM_H

#include <string_view>

enum class TerminalProgram { unknown, putty, tera_term, arduino_ide, journalctl };

// The header line of a PuTTY log (its line end left out).
bool is_putty_log_header(std::string_view line);

// The program whose timestamp has the shape of `prefix`, the text a
// terminal program put before the banner; unknown for any other shape.
TerminalProgram program_of_prefix(std::string_view prefix);

// "PuTTY", "Tera Term", "the Arduino IDE's serial monitor", "journalctl".
const char* program_name(TerminalProgram program);

#endif
