// What was undone to a capture before its lines were read as a report: the
// form it was recorded in (a LAVA job log), its character encoding, and what
// a terminal program or a logger had added to its lines. The text verdict
// prints these lines and the page lists them among its facts, so that the
// two say the same.
#ifndef REPORT_CHECK_RENDER_READING_TEXT_H
#define REPORT_CHECK_RENDER_READING_TEXT_H

#include "judge/verdict.h"

#include <string>

// Each line ended, and begun by what it is about: "decoded: ", "encoding: ",
// "log: ", "escapes: " or "prefix: ". Empty for a capture read as it came.
std::string reading_text(const Verdict& verdict);

// The encoding's lines alone; empty for plain bytes.
std::string encoding_text(const DecodedText& decoded);

#endif
