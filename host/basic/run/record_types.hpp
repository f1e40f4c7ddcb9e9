// Record types (TYPE ... END TYPE) and fixed-length strings (STRING * n):
// what a declaration gives a name beyond its scalar type.
//
// A record is its fields' bytes packed in the order of the TYPE block, with
// no padding and no descriptors: INTEGER 2 bytes, LONG and SINGLE 4, DOUBLE
// 8, STRING * n n bytes, a nested record its own size. So a record's bytes in
// memory are what PEEK, BLOCKMOVE, GET/PUT and the library's routines see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/lang/types.hpp"

namespace qbcall::host::basic {

struct RecordType;

// A name's storage beyond its Type: the length of a STRING * n, or the
// record type of a Type::record. Plain (both unset) for every other name.
struct Shape {
    std::uint16_t length = 0;            // STRING * length; 0: a variable-length string
    const RecordType* record = nullptr;  // Type::record
    bool plain() const { return length == 0 && record == nullptr; }
    bool operator==(const Shape&) const = default;
};

struct Field {
    std::string name;
    Type type = Type::integer;
    Shape shape;
    std::uint16_t offset = 0;
};

struct RecordType {
    std::string name;
    Pos pos{};  // its TYPE block's name
    std::uint16_t size = 0;
    std::vector<Field> fields;
    const Field* find(std::string_view field) const {
        for (const Field& f : fields)
            if (f.name == field) return &f;
        return nullptr;
    }
};

// Bytes a value of the type and shape takes where it is stored.
std::uint16_t storage_size(Type t, const Shape& s);

}  // namespace qbcall::host::basic
