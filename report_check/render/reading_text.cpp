/*
 * Turns the record of what decoding and cleaning did to a capture into finished sentences.
 * reading_text joins three parts in a fixed order: the encoding's lines, the job log's, then those
 * about text removed from the lines. Each part tests its own counters and stays silent about a
 * step that changed nothing. No state is kept between calls, so the encoding's part can also be
 * asked for alone, as unreadable_text does for a capture without a banner.
 */
#include "render/reading_text.h"

#include "capture/excerpt.h"

namespace {

std::string count(long number) { return std::to_string(number); }

// What a capture recorded in a form of its own was, and what that form had
// already done to the console text.
std::string decoded_text(const DecodedCapture& decoded)
{
    if (decoded.form != CaptureForm::lava_log) {
        return "";
    }
    std::string text = "decoded: a LAVA job log" + std::string(decoded.output_yaml ? " (a server's output.yaml)" : "") +
                       ": the " + count(decoded.console_records) + " console record(s) (lvl target) of its " +
                       count(decoded.records) +
                       " read as the console's lines, the rest skipped; LAVA dropped every CR and joined two line "
                       "feeds in a row into one before it logged the console, so line numbers count console records\n";
    if (decoded.quotes_restored > 0) {
        text += "decoded: " + count(decoded.quotes_restored) + " '\"' that LAVA had logged as '\\\"' restored\n";
    }
    // first_malformed counts lines of the log itself, while other line numbers count console
    // records; hence "of the log" in the message.
    if (decoded.malformed_records > 0) {
        text += "decoded: " + count(decoded.malformed_records) +
                " line(s) of the log are not LAVA records and were skipped, the first at line " +
                count(decoded.first_malformed) + " of the log\n";
    }
    return text;
}

std::string cleaned_text(const CleanedInput& cleaned, const std::string& source)
{
    std::string text;
    if (cleaned.putty_headers > 0) {
        text += "log: " + count(cleaned.putty_headers) +
                " PuTTY log header line(s), one each time PuTTY opened the log\n";
    }
    if (cleaned.escape_lines > 0) {
        text += "escapes: terminal escape sequences (colours, cursor moves) removed from " +
                count(cleaned.escape_lines) + " line(s)\n";
    }
    if (!cleaned.strip.empty()) {
        text += "prefix: what --strip '" + cleaned.strip + "' matches at the start of a line removed from " +
                count(cleaned.strip_lines) + " line(s)\n";
    }
    // The same two fields serve two cases. A prefix equal to the source is the tag that picked
    // these lines out of a shared log; another prefix is worded as a timestamp. This test must
    // come first, since the next branch asks only for the count.
    if (cleaned.prefix_lines > 0 && cleaned.prefix == source) {
        text += "prefix: the tag " + excerpt(source) + " removed from " + count(cleaned.prefix_lines) +
                " line(s) after the banner's\n";
    } else if (cleaned.prefix_lines > 0) {
        // Both unknown and putty are worded as "a terminal program"; the other programs are named.
        const bool known = cleaned.program != TerminalProgram::unknown && cleaned.program != TerminalProgram::putty;
        text += "prefix: " + excerpt(cleaned.prefix) + " before each line, as " +
                (known ? program_name(cleaned.program) : "a terminal program") + "'s timestamp, removed from " +
                count(cleaned.prefix_lines) + " line(s) after the banner's (its digits may change from line to line)\n";
    }
    return text;
}

} // namespace

std::string encoding_text(const DecodedText& decoded)
{
    // Plain and undecided bytes return from inside the switch, so the counters below it are
    // reported only for the UTF-8 mark and the UTF-16 forms.
    const char* written_by = "";
    switch (decoded.encoding) {
    case TextEncoding::utf8_bom: written_by = ", as Notepad and PowerShell's Out-File -Encoding utf8 write"; break;
    case TextEncoding::utf16le_bom: written_by = ", as Windows PowerShell 5.1's '>' and Out-File write"; break;
    case TextEncoding::utf16be_bom:
        written_by = ", as Notepad's \"Unicode big endian\" and Tera Term's UTF-16 log write";
        break;
    case TextEncoding::utf16le:
    case TextEncoding::utf16be: written_by = ", told by its zero bytes"; break;
    case TextEncoding::undecided:
    case TextEncoding::plain: return "";
    }
    std::string text = "encoding: " + std::string(encoding_name(decoded.encoding)) + written_by +
                       "; decoded, and its lines read as text" +
                       (decoded.encoding == TextEncoding::utf8_bom ? " after the mark" : "") + "\n";
    if (decoded.invalid_units > 0) {
        text += "encoding: " + count(decoded.invalid_units) +
                " code unit(s) that are no character (a lone surrogate) read as U+FFFD\n";
    }
    if (decoded.odd_last_byte) {
        text += "encoding: the capture ends with half a code unit, an odd byte, which was dropped\n";
    }
    return text;
}

std::string reading_text(const Verdict& verdict)
{
    return encoding_text(verdict.encoding) + decoded_text(verdict.decoded) +
           cleaned_text(verdict.cleaned, verdict.source);
}
