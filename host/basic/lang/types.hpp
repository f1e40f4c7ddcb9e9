// Shared vocabulary of the BASIC host: value types, source positions and the
// two kinds of failure a program meets (before the run and during it).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/data_segment.hpp"

namespace qbcall::host::basic {

// The five scalar types, in the order of numeric promotion, and records
// (TYPE ... END TYPE), which are only stored, copied and passed.
enum class Type : std::uint8_t { integer, long_, single, double_, string, record };

inline bool is_numeric(Type t) {
    return t != Type::string && t != Type::record;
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

// Bytes a value of the type takes in the data segment (a string: its
// descriptor; a record: see storage_size, record_types.hpp).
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
    case Type::record:
        return 0;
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
    case Type::record:
        return '.';  // never written: it keeps record names apart in the scopes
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
    // The text of the line the position is in, once known.
    const std::optional<std::string>& source_line() const { return source_line_; }
    void set_source_line(std::string line) { source_line_ = std::move(line); }

private:
    Pos pos_;
    std::string file_;
    std::optional<std::string> source_line_;
};

// Run-time errors carry BASIC's own message and number (host/basic_errors.hpp).
using host::BasicError;
using host::Error;
using host::error_message;

// Out of line and cold, so that the fast paths that may fail stay small.
[[noreturn, gnu::cold]] void fail(Error e);

// A number the program gave (ERROR n) or a DOS error's BASIC number.
[[noreturn, gnu::cold]] void fail_number(int code);

}  // namespace qbcall::host::basic
