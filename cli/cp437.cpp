/*
 * Converts between code page 437 and the host's text in both directions. Output glyphs come from
 * the machine's table; input passes through two iconv descriptors, from the host encoding to
 * UTF-32LE and from there to CP437, with the glyph table as a fallback. feed drives both stages
 * and keeps an unfinished character in pending_ for the next call.
 */
#include "cli/cp437.hpp"

#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <stdexcept>

#include "machine/code_page_437.hpp"

namespace qbcall::cli {

namespace {

// Decodes one UTF-8 sequence (the glyph table's own text).
char32_t decode_utf8(std::string_view s) {
    // The step through unsigned char stops bytes from 80h up being sign-extended where char is
    // signed.
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1) return b(0);
    // C3 B6 gives (03h << 6) | 36h = F6h, the code point of ö.
    if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (s.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

iconv_t open_iconv(const char* to, const std::string& from) {
    const iconv_t cd = iconv_open(to, from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("cannot convert from " + from + " to " + to);
    return cd;
}

}  // namespace

std::string_view cp437_glyph(std::uint8_t code) {
    return machine::cp437_utf8(code);
}

char32_t cp437_code_point(std::uint8_t code) {
    return decode_utf8(machine::cp437_utf8(code));
}

std::string input_charset() {
    // nl_langinfo reports on the locale in force, so the environment's must be selected first;
    // this changes LC_CTYPE for the whole process.
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
    return codeset;
}

void Cp437Input::open() {
    if (open_) return;
    if (charset_.empty()) charset_ = input_charset();
    to_utf32_ = open_iconv("UTF-32LE", charset_);
    try {
        to_cp437_ = open_iconv("CP437", "UTF-32LE");
    } catch (...) {
        // open_ is still false here, so the destructor would not close this descriptor; a later
        // call can try again from the start.
        iconv_close(to_utf32_);
        throw;
    }
    open_ = true;
}

Cp437Input::~Cp437Input() {
    if (!open_) return;
    iconv_close(to_utf32_);
    iconv_close(to_cp437_);
}

std::optional<std::uint8_t> Cp437Input::from_unicode(char32_t code_point) {
    // ASCII, control codes included, maps to itself without opening the converters.
    if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
    open();
    // Least significant byte first, to match the UTF-32LE that to_cp437_ was opened with.
    std::array<char, 4> in{};
    for (std::size_t i = 0; i < 4; ++i) in[i] = static_cast<char>((code_point >> (8 * i)) & 0xFF);
    char out = 0;
    char* in_ptr = in.data();
    char* out_ptr = &out;
    std::size_t in_left = in.size();
    std::size_t out_left = 1;
    // Returns the converter to its initial state, so that a failed conversion cannot affect this
    // one.
    iconv(to_cp437_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_cp437_, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
        out_left == 0)
        return static_cast<std::uint8_t>(out);
    // The glyphs of the control codes and 7Fh, which iconv takes as controls.
    for (unsigned c = 1; c < 0x20; ++c)
        if (cp437_code_point(static_cast<std::uint8_t>(c)) == code_point) return static_cast<std::uint8_t>(c);
    if (cp437_code_point(0x7F) == code_point) return 0x7F;
    return std::nullopt;
}

std::string Cp437Input::feed(std::string_view bytes) {
    pending_.append(bytes);
    open();
    std::string out;
    std::array<char, 256> units{};
    char* in_ptr = pending_.data();
    std::size_t in_left = pending_.size();
    while (in_left > 0) {
        char* out_ptr = units.data();
        std::size_t out_left = units.size();
        const auto rc = iconv(to_utf32_, &in_ptr, &in_left, &out_ptr, &out_left);
        // errno is saved at once because from_unicode below calls iconv itself and may change it.
        const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        // A round yields at most 256 / 4 = 64 characters. When the buffer fills up, iconv reports
        // E2BIG, which neither test below catches, and the loop goes on with an empty buffer.
        const std::size_t produced = (units.size() - out_left) / 4;
        for (std::size_t i = 0; i < produced; ++i) {
            char32_t cp = 0;
            for (std::size_t k = 0; k < 4; ++k)
                cp |= static_cast<char32_t>(static_cast<unsigned char>(units[4 * i + k])) << (8 * k);
            if (const auto c = from_unicode(cp)) out += static_cast<char>(*c);
        }
        if (error == EINVAL) break;  // a character cut short: wait for the rest
        if (error == EILSEQ) {       // not text in this encoding: skip a byte
            ++in_ptr;
            --in_left;
        }
    }
    // Keeps the unread tail: of 5 bytes with 1 left, the first 4 are erased.
    pending_.erase(0, pending_.size() - in_left);
    return out;
}

}  // namespace qbcall::cli
