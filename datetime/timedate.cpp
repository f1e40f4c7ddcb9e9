// Module TIMEDATE: dates and times as separate INTEGERs, packed INTEGERs and
// texts of two-digit fields.
//
//   date integer  bits 15-9 year - 1900, 8-5 month - 1, 4-0 day - 1
//   time integer  bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
//
// Nothing is checked: out-of-range fields are packed modulo their widths and
// texts are read at fixed positions without looking at the characters.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// A year below 1900 already counts from 1900 (91 is 1991).
std::uint16_t years_since_1900(std::uint16_t year) {
    return year >= 1900 ? static_cast<std::uint16_t>(year - 1900) : year;
}

// Writes fields into a text, two characters each, from its first character.
class FieldWriter {
public:
    explicit FieldWriter(frame::StringArg text) : text_(text) {}

    // The tens character is 30h + v div 10, so values from 100 run on past
    // '9' (':5' for 105). A value with no such pair of characters (above 2079,
    // where the tens character would pass FFh, or a negative INTEGER read as
    // unsigned) is written as "**", so the field keeps its two places.
    void two_digits(std::uint16_t v) {
        if (v > 2079) {
            put('*');
            put('*');
            return;
        }
        put(static_cast<std::uint8_t>('0' + v / 10));
        put(static_cast<std::uint8_t>('0' + v % 10));
    }
    void put(std::uint8_t ch) { text_.set(position_++, ch); }

private:
    frame::StringArg text_;
    std::uint16_t position_ = 0;
};

// Reads fields of a text from its first character. Each character counts as
// its code minus 30h taken as a byte, so a non-digit is not rejected; the
// running value keeps only its low byte before each multiplication by ten,
// which holds two digits always and four up to 2559.
class DigitReader {
public:
    explicit DigitReader(const frame::StringArg& text) : text_(&text) {}

    std::uint16_t digits(unsigned count) {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i) {
            const auto digit = static_cast<std::uint8_t>((*text_)[position_++] - '0');
            value = 10 * (value & 0xFFu) + digit;
        }
        return static_cast<std::uint16_t>(value);
    }
    void skip() { ++position_; }

private:
    const frame::StringArg* text_;
    std::uint16_t position_ = 0;
};

}  // namespace

// DATE2INT month%, day%, year%, date%
void DATE2INT(frame::CallContext& call) {
    const unsigned month = call.unsigned_value(1);
    const unsigned day = call.unsigned_value(2);
    const unsigned years = years_since_1900(call.unsigned_value(3));
    const unsigned packed = (years << 9) | (((month - 1) & 0x0Fu) << 5) | ((day - 1) & 0x1Fu);
    call.result(4, static_cast<int>(packed & 0xFFFFu));
}

// INT2DATE month%, day%, year%, date%
// Stores the day, then the month, then the full year.
void INT2DATE(frame::CallContext& call) {
    const unsigned v = call.unsigned_value(4);
    call.result(2, static_cast<int>((v & 0x1Fu) + 1));
    call.result(1, static_cast<int>(((v >> 5) & 0x0Fu) + 1));
    call.result(3, static_cast<int>((v >> 9) + 1900));
}

// DATEN2S month%, day%, year%, text$
// Writes "mm/dd/yy" over the first eight characters; the length is not read.
void DATEN2S(frame::CallContext& call) {
    const std::uint16_t month = call.unsigned_value(1);
    const std::uint16_t day = call.unsigned_value(2);
    const std::uint16_t year = call.unsigned_value(3);
    FieldWriter out(call.string(4));
    out.two_digits(month);
    out.put('/');
    out.two_digits(day);
    out.put('/');
    out.two_digits(years_since_1900(year));
}

// DATES2N month%, day%, year%, text$
// "mm?dd?yy", or "mm?dd?yyyy" when the text is exactly ten characters long.
void DATES2N(frame::CallContext& call) {
    const auto text = call.string(4);
    DigitReader in(text);
    const std::uint16_t month = in.digits(2);
    in.skip();
    const std::uint16_t day = in.digits(2);
    in.skip();
    std::uint16_t year = in.digits(text.length() == 10 ? 4 : 2);
    if (year < 1900) year = static_cast<std::uint16_t>(year + 1900);
    call.result(1, month);
    call.result(2, day);
    call.result(3, year);
}

// TIME2INT hours%, minutes%, seconds%, time%
void TIME2INT(frame::CallContext& call) {
    const unsigned hours = call.unsigned_value(1);
    const unsigned minutes = call.unsigned_value(2);
    const unsigned seconds = call.unsigned_value(3);
    const unsigned packed = (hours << 11) | ((minutes & 0x3Fu) << 5) | ((seconds >> 1) & 0x1Fu);
    call.result(4, static_cast<int>(packed & 0xFFFFu));
}

// INT2TIME hours%, minutes%, seconds%, time%
// Stores the seconds, then the minutes, then the hours.
void INT2TIME(frame::CallContext& call) {
    const unsigned v = call.unsigned_value(4);
    call.result(3, static_cast<int>((v & 0x1Fu) * 2));
    call.result(2, static_cast<int>((v >> 5) & 0x3Fu));
    call.result(1, static_cast<int>(v >> 11));
}

// TIMEN2S hours%, minutes%, seconds%, text$
// Writes "hh:mm:ss" over the first eight characters; the length is not read.
void TIMEN2S(frame::CallContext& call) {
    const std::uint16_t hours = call.unsigned_value(1);
    const std::uint16_t minutes = call.unsigned_value(2);
    const std::uint16_t seconds = call.unsigned_value(3);
    FieldWriter out(call.string(4));
    out.two_digits(hours);
    out.put(':');
    out.two_digits(minutes);
    out.put(':');
    out.two_digits(seconds);
}

// TIMES2N hours%, minutes%, seconds%, text$
// "hh?mm?ss" when the text is exactly eight characters long, else "hh?mm".
void TIMES2N(frame::CallContext& call) {
    const auto text = call.string(4);
    DigitReader in(text);
    const std::uint16_t hours = in.digits(2);
    in.skip();
    const std::uint16_t minutes = in.digits(2);
    std::uint16_t seconds = 0;
    if (text.length() == 8) {
        in.skip();
        seconds = in.digits(2);
    }
    call.result(1, hours);
    call.result(2, minutes);
    call.result(3, seconds);
}

}  // namespace qbcall::routines
