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

// Run-time errors carry BASIC's own message and number.
using host::BasicError;

// QuickBASIC's message for a run-time error number ("Unprintable error" for
// a number it has none for).
inline std::string_view error_message(int code) {
    struct Row {
        int code;
        std::string_view text;
    };
    static constexpr Row rows[] = {
        {1, "NEXT without FOR"},
        {2, "Syntax error"},
        {3, "RETURN without GOSUB"},
        {4, "Out of DATA"},
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {8, "Label not defined"},
        {9, "Subscript out of range"},
        {10, "Duplicate definition"},
        {11, "Division by zero"},
        {12, "Illegal in direct mode"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {15, "String too long"},
        {16, "String formula too complex"},
        {17, "Cannot continue"},
        {18, "Function not defined"},
        {19, "No RESUME"},
        {20, "RESUME without error"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {26, "FOR without NEXT"},
        {27, "Out of paper"},
        {28, "Out of stack space"},
        {29, "WHILE without WEND"},
        {30, "WEND without WHILE"},
        {33, "Duplicate label"},
        {35, "Subprogram not defined"},
        {37, "Argument-count mismatch"},
        {38, "Array not defined"},
        {40, "Variable required"},
        {50, "FIELD overflow"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {56, "FIELD statement active"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {59, "Bad record length"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {69, "Communication-buffer overflow"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {73, "Advanced feature unavailable"},
        {74, "Rename across disks"},
        {75, "Path/File access error"},
        {76, "Path not found"},
    };
    for (const Row& r : rows)
        if (r.code == code) return r.text;
    return "Unprintable error";
}

[[noreturn]] inline void fail(int code) {
    throw BasicError(code, std::string(error_message(code)));
}

}  // namespace qbcall::host::basic
