// FIELD widths that are expressions: `FIELD #1, n AS a$, (n * 2) AS b$`.
//
// A FIELD whose widths are all constants has a buffer of its own among the
// module's variables, sized when the program is compiled (records.cpp).
// One with a width known only at run time checks the widths when it runs
// (a negative one "Illegal function call", a total past the record length
// "FIELD overflow") and lays its fields in a block of the near heap as long
// as the file's record, which no total can pass. The block stays the
// statement's, for its next run; a file with a longer record gets a new one,
// and the old one goes back to the heap unless an open file's fields still
// lie in it.
#include "host/basic/code/computed_field.hpp"

#include <algorithm>

#include "host/basic/code/nodes.hpp"
#include "host/basic/run/files.hpp"

namespace qbcall::host::basic {

namespace {

bool in_use(const Runtime& rt, std::uint16_t buffer) {
    for (const BasicFile& f : rt.files.files)
        if (f.open && f.field_size != 0 && f.field_buffer == buffer) return true;
    return false;
}

}  // namespace

void ComputedField::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    if (f.mode != FileMode::random) fail(Error::bad_file_mode);
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::int32_t w = widths[i]->whole(rt);
        if (w < 0) fail(Error::illegal_function_call);
        total += static_cast<std::uint32_t>(std::min(w, 0x8000));
        if (total > f.record_length) fail(Error::field_overflow);
        fields[i].width = static_cast<std::uint16_t>(w);
    }
    const std::uint16_t old = rt.vars.get<std::uint16_t>(block);
    const std::uint16_t old_size = rt.vars.get<std::uint16_t>(static_cast<std::uint16_t>(block + 2));
    if (old_size < f.record_length) {
        buffer = rt.ds->allocate(f.record_length);
        rt.vars.set(block, buffer);
        rt.vars.set(static_cast<std::uint16_t>(block + 2), f.record_length);
    } else {
        buffer = old;
    }
    size = static_cast<std::uint16_t>(total);
    FieldStmt::exec(rt);  // takes over the file's earlier buffer, points the variables
    if (old_size != 0 && buffer != old && !in_use(rt, old)) rt.ds->free_block(old, old_size);
}

}  // namespace qbcall::host::basic
