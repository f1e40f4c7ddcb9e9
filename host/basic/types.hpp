// Shared vocabulary of the BASIC host: value types, source positions and the
// two kinds of failure a program meets (before the run and during it).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/data_segment.hpp"

namespace qbcall::host::basic {

// The five scalar types, in the order of numeric promotion.
enum class Type : std::uint8_t { integer, long_, single, double_, string };

inline bool is_numeric(Type t) {
    return t != Type::string;
}
inline bool is_whole(Type t) {
    return t == Type::integer || t == Type::long_;
}
inline bool is_real(Type t) {
    return t == Type::single || t == Type::double_;
}
inline Type wider(Type a, Type b) {
    return a > b ? a : b;
}

// Bytes a value of the type takes in the data segment (a string: its descriptor).
inline std::uint16_t size_of(Type t) {
    switch (t) {
    case Type::integer:
        return 2;
    case Type::long_:
        return 4;
    case Type::single:
        return 4;
    case Type::double_:
        return 8;
    case Type::string:
        return 4;
    }
    return 2;
}

inline char suffix_of(Type t) {
    switch (t) {
    case Type::integer:
        return '%';
    case Type::long_:
        return '&';
    case Type::single:
        return '!';
    case Type::double_:
        return '#';
    case Type::string:
        return '$';
    }
    return '!';
}

struct Pos {
    std::uint32_t file = 0;  // index into the program's file names
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// A fault found while reading the program; nothing has run yet.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(Pos pos, const std::string& message) : std::runtime_error(message), pos_(pos) {}
    Pos pos() const { return pos_; }
    // The name of the file the position is in, once the compiler knows it.
    const std::string& file() const { return file_; }
    void set_file(std::string name) { file_ = std::move(name); }

private:
    Pos pos_;
    std::string file_;
};

// Run-time errors carry BASIC's own message and number.
using host::BasicError;

[[noreturn]] inline void fail(int code) {
    switch (code) {
    case 3:
        throw BasicError(3, "RETURN without GOSUB");
    case 4:
        throw BasicError(4, "Out of DATA");
    case 5:
        throw BasicError(5, "Illegal function call");
    case 6:
        throw BasicError(6, "Overflow");
    case 7:
        throw BasicError(7, "Out of memory");
    case 9:
        throw BasicError(9, "Subscript out of range");
    case 10:
        throw BasicError(10, "Duplicate definition");
    case 11:
        throw BasicError(11, "Division by zero");
    case 13:
        throw BasicError(13, "Type mismatch");
    case 14:
        throw BasicError(14, "Out of string space");
    case 15:
        throw BasicError(15, "String too long");
    case 62:
        throw BasicError(62, "Input past end of file");
    default:
        throw BasicError(code, "Unprintable error");
    }
}

}  // namespace qbcall::host::basic
