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
#include <unordered_map>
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

// Finds a name in a hashed index without making a std::string of it.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The fields stay in the order of the TYPE block (their offsets, COMMON's
// comparison and the listing of a record follow it); the index beside them
// finds one by name in constant time, so a program of many uses of a
// record with many fields compiles in time linear in its length.
struct RecordType {
    std::string name;
    Pos pos{};  // its TYPE block's name
    std::uint16_t size = 0;
    const std::vector<Field>& fields() const { return fields_; }
    // False (and nothing added) when the record has a field of that name.
    bool add(Field f) {
        if (!index_.try_emplace(f.name, fields_.size()).second) return false;
        fields_.push_back(std::move(f));
        return true;
    }
    const Field* find(std::string_view field) const {
        const auto it = index_.find(field);
        return it == index_.end() ? nullptr : &fields_[it->second];
    }

private:
    std::vector<Field> fields_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// Bytes a value of the type and shape takes where it is stored.
std::uint16_t storage_size(Type t, const Shape& s);

}  // namespace qbcall::host::basic
