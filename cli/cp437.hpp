// Code page 437, the PC's character set, and the host's text.
//
// The screen shows every code as its glyph (the control codes too: 01h is
// a smiling face), written as UTF-8. Input from a person arrives in the
// terminal's encoding (UTF-8 nearly always) and is converted to code page
// 437 with iconv, so that "Köln" is four characters, the ö being 94h.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qbcall::cli {

// The UTF-8 form of a code page 437 glyph. Code 0 (and FFh) show as a blank.
std::string_view cp437_glyph(std::uint8_t code);
// The same glyph as a Unicode code point.
char32_t cp437_code_point(std::uint8_t code);

// The encoding of what a person types: the locale's, taking plain ASCII
// (the C locale) as UTF-8, which is what terminals and pipes carry today.
std::string input_charset();

// Turns text in a host encoding into code page 437, a piece at a time: a
// character split between two pieces is kept until the rest comes. What
// code page 437 has no code for, and bytes that are not text in the
// encoding, are dropped.
//
// The converters are opened at the first text, not before: iconv loads its
// modules and the locale from disk, which a run that is never typed to
// should not pay for at start-up.
class Cp437Input {
public:
    Cp437Input() = default;  // the locale's encoding (input_charset)
    explicit Cp437Input(std::string charset) : charset_(std::move(charset)) {}
    ~Cp437Input();
    Cp437Input(const Cp437Input&) = delete;
    Cp437Input& operator=(const Cp437Input&) = delete;

    std::string feed(std::string_view bytes);
    // One character given by its Unicode code point.
    std::optional<std::uint8_t> from_unicode(char32_t code_point);

private:
    void open();

    std::string charset_;  // empty: the locale's, asked at the first text
    bool open_ = false;
    iconv_t to_utf32_{};
    iconv_t to_cp437_{};
    std::string pending_;
};

}  // namespace qbcall::cli
