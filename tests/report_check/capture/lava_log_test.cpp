// The LAVA log decoder on records in memory: every escape the log's YAML
// dumper writes, LAVA's quoting of '"', the two forms of a log, and what
// is not a record. The escaped texts were written by lava-dispatcher 2023.01's
// own dumper (lava_common.log.dump) from the console texts beside them, so
// the decoder must give those texts back byte for byte.
#include "capture/capture_decoder.h"
#include "capture/lava_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DumpedText {
    const char* dumped;    // the msg value as the log holds it, inside its quotes
    std::string original;  // the console text, UTF-8
};

TEST(LavaLog, EveryEscapeOfTheDumperIsDecoded)
{
    const DumpedText cases[] = {
        {R"(\0\a\b\t\n\v\f\r\e)", std::string("\0\a\b\t\n\v\f\r\x1b", 9)},
        {R"(caf\xE9)", "caf\xc3\xa9"},
        {R"(\N\_\L\P)", "\xc2\x85\xc2\xa0\xe2\x80\xa8\xe2\x80\xa9"},
        {R"(\U0001F600 \uFFFD)", "\xf0\x9f\x98\x80 \xef\xbf\xbd"},
        {R"(back\\slash \"quoted\")", "back\\slash \"quoted\""},
        {R"(\x7F\x01\x1F)", "\x7f\x01\x1f"},
        {" lead and trail ", " lead and trail "},
    };
    for (const DumpedText& c : cases) {
        std::string decoded;
        EXPECT_TRUE(decode_yaml_escapes(c.dumped, decoded)) << c.dumped;
        EXPECT_EQ(decoded, c.original) << c.dumped;
        const auto record = parse_lava_record(std::string(R"({"dt": "2026-01-01T10:00:00.000000", "lvl": "target", "msg": ")") +
                                              c.dumped + "\"}");
        ASSERT_TRUE(record) << c.dumped;
        EXPECT_EQ(record->message, c.original) << c.dumped;
    }
}

TEST(LavaLog, EscapesYamlDoesNotHaveAreRefused)
{
    std::string decoded;
    for (const char* bad : {R"(\q)", R"(\x4)", R"(\xZZ)", R"(\u12)", R"(\U00110000)", "trailing\\"}) {
        EXPECT_FALSE(decode_yaml_escapes(bad, decoded)) << bad;
    }
}

TEST(LavaLog, TheQuotesLavaEscapedAreRestored)
{
    long restored = 0;
    // A console line 'say "hi" \"' is logged by LAVA as 'say \"hi\" \\"' (a
    // backslash before each '"'), which decodes to that text.
    EXPECT_EQ(console_text(R"(say \"hi\" \\")", restored), R"(say "hi" \")");
    EXPECT_EQ(restored, 3);
}

TEST(LavaLog, RecordsOfBothFormsAndTheirParts)
{
    const auto plain = parse_lava_record(R"({"dt": "2026-01-01T10:00:00.1", "lvl": "info", "msg": "start: 0 validate"})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->level, "info");
    EXPECT_EQ(plain->message, "start: 0 validate");
    // A server's output.yaml: the same record as a list item.
    const auto listed = parse_lava_record(R"(- {"dt": "2026-01-01T10:00:00.1", "lvl": "target", "msg": "TDH : 0.194376"})");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->level, "target");
    EXPECT_EQ(listed->message, "TDH : 0.194376");
    // A results record's message is a mapping, with strings that hold braces.
    const auto results = parse_lava_record(
        R"({"dt": "x", "lvl": "results", "msg": {"case": "a}b", "extra": {"k": ["v", "}"]}, "result": "pass"}})");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->level, "results");
    EXPECT_FALSE(results->message_is_text);

    for (const char* broken : {R"({"dt": "x", "lvl": "target", "msg": "unterminated})",
                               R"({"dt": "x", "msg": "no level"})", R"({"dt": "x", "lvl": "target", "msg": "a"} more)",
                               R"(dt: x, lvl: target)", ""}) {
        EXPECT_FALSE(parse_lava_record(broken)) << broken;
    }
}

TEST(LavaLog, TheFirstLineTellsTheForm)
{
    EXPECT_TRUE(looks_like_lava_record(R"({"dt": "2026-01-01T10:00:00.000000", "lvl": "info", "msg": "x"})"));
    EXPECT_TRUE(looks_like_lava_record(R"(- {"dt": "2026-01-01T10:00:00.000000", "lvl": "info", "msg": "x"})"));
    EXPECT_FALSE(looks_like_lava_record("Calcul FFT 128 points!"));
    EXPECT_FALSE(looks_like_lava_record(R"({"time": 1, "msg": "x"})"));
}

// The decoder as report_check uses it: the console text of the target
// records only, whatever pieces the bytes come in.
TEST(CaptureDecoder, GivesTheConsoleOfALavaLogInAnyPieces)
{
    const std::string log = R"({"dt": "1", "lvl": "info", "msg": "start"})"
                            "\n"
                            R"({"dt": "2", "lvl": "target", "msg": " indice 0\t samples_r:2048\t samples_i:0 "})"
                            "\n"
                            "not a record\n"
                            R"({"dt": "3", "lvl": "target", "msg": ""})"
                            "\n"
                            R"({"dt": "4", "lvl": "target", "msg": "last, no line feed"})";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, log.size()}) {
        std::string console;
        CaptureDecoder decoder([&](const char* data, std::size_t size) {
            console.append(data, size);
            return true;
        });
        for (std::size_t at = 0; at < log.size(); at += piece) {
            decoder.feed(log.data() + at, std::min(piece, log.size() - at));
        }
        EXPECT_TRUE(decoder.finish());
        EXPECT_EQ(console, " indice 0\t samples_r:2048\t samples_i:0 \n\nlast, no line feed\n") << piece;
        EXPECT_EQ(decoder.summary().form, CaptureForm::lava_log);
        EXPECT_EQ(decoder.summary().records, 5);
        EXPECT_EQ(decoder.summary().console_records, 3);
        EXPECT_EQ(decoder.summary().malformed_records, 1);
        EXPECT_EQ(decoder.summary().first_malformed, 3);
    }
}

// Where a reading stopped in the middle of a record (a live read ends at the
// TDH line), the part read is no record and no fault of the log.
TEST(CaptureDecoder, ALastLineCutShortIsNotCountedAsMalformed)
{
    const std::string log = R"({"dt": "1", "lvl": "target", "msg": "TDH : 0.194376"})"
                            "\n"
                            R"({"dt": "2", "lvl": "tar)";
    std::string console;
    CaptureDecoder decoder([&](const char* data, std::size_t size) {
        console.append(data, size);
        return true;
    });
    decoder.feed(log.data(), log.size());
    EXPECT_TRUE(decoder.finish());
    EXPECT_EQ(console, "TDH : 0.194376\n");
    EXPECT_EQ(decoder.summary().records, 1);
    EXPECT_EQ(decoder.summary().malformed_records, 0);
}

TEST(CaptureDecoder, PassesAConsoleThroughUnchanged)
{
    for (const std::string& capture : {std::string("Calcul FFT 128 points!\n\n\n"), std::string("{\"x\"\r\n"),
                                      std::string("short"), std::string()}) {
        std::string console;
        CaptureDecoder decoder([&](const char* data, std::size_t size) {
            console.append(data, size);
            return true;
        });
        decoder.feed(capture.data(), capture.size());
        decoder.finish();
        EXPECT_EQ(console, capture);
        EXPECT_EQ(decoder.summary().form, CaptureForm::console);
    }
}

} // namespace
