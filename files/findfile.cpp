// Module FINDFILE: file search through DOS in the module's own transfer
// area, and readers of the current match.
//
// The search area is 128 bytes in the library's own segment, so it belongs
// to this library instance and outlives the calls. During FINDFIRSTF and
// FINDNEXTF it is DOS's disk transfer area; the caller's area is asked for
// first and given back on every path. Its first 43 bytes are the find record:
//
//   00h-14h  search state kept by DOS     15h  attribute   16h  time word
//   18h      date word                    1Ah  32-bit size 1Eh  NAME.EXT, CHR$(0)
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

namespace {

namespace record {
constexpr std::uint16_t attribute = 0x15;
constexpr std::uint16_t time = 0x16;
constexpr std::uint16_t date = 0x18;
constexpr std::uint16_t size = 0x1A;
constexpr std::uint16_t name = 0x1E;
}  // namespace record

constexpr std::uint16_t name_room = 12;  // NAME.EXT at its longest

constexpr std::uint16_t at(std::uint16_t field) {
    return static_cast<std::uint16_t>(frame::library_area::search_area + field);
}
std::uint8_t record_byte(frame::CallContext& call, std::uint16_t field) {
    return call.memory().read8(library_segment, at(field));
}
std::uint16_t record_word(frame::CallContext& call, std::uint16_t field) {
    return call.memory().read16(library_segment, at(field));
}

void set_transfer_area(frame::CallContext& call, std::uint16_t segment, std::uint16_t offset) {
    auto r = call.service_registers();
    r.ds = segment;
    r.dx = offset;
    dos(call, r, dos_fn::set_transfer_area);
}

// Runs one search call with the search area as the transfer area. `search`
// gives the status; it is stored before the caller's area is set back.
template <typename Search>
void in_search_area(frame::CallContext& call, unsigned status_k, Search search) {
    auto r = call.service_registers();
    dos(call, r, dos_fn::get_transfer_area);
    const std::uint16_t caller_segment = r.es;
    const std::uint16_t caller_offset = r.bx;
    set_transfer_area(call, library_segment, frame::library_area::search_area);
    call.result(status_k, search());
    set_transfer_area(call, caller_segment, caller_offset);
}

}  // namespace

// FINDFIRSTF wildcard$, attribute%, status%
// Status: 0 found, the DOS error, or -1 for an empty name (no
// search made). AX is the status as DOS leaves it, 0 after a match.
void FINDFIRSTF(frame::CallContext& call) {
    in_search_area(call, 3, [&]() -> int {
        if (call.string(1).empty()) return -1;
        auto r = named(call, 1);
        r.cx = call.unsigned_value(2);
        return dos(call, r, dos_fn::find_first).ax;
    });
}

// FINDNEXTF status%
void FINDNEXTF(frame::CallContext& call) {
    in_search_area(call, 1, [&]() -> int {
        auto r = call.service_registers();
        return dos(call, r, dos_fn::find_next).ax;
    });
}

// GETATTRF attribute%
void GETATTRF(frame::CallContext& call) {
    call.result(1, record_byte(call, record::attribute));
}

// GETNAMEF name$, length%
// The name goes over the start of the string; the characters after it keep
// their values. A string shorter than 12 is refused with -1 and left alone.
void GETNAMEF(frame::CallContext& call) {
    auto text = call.string(1);
    if (text.length() < name_room) {
        call.result(2, -1);
        return;
    }
    std::uint16_t n = 0;
    for (; n < name_room; ++n) {
        const auto c = record_byte(call, static_cast<std::uint16_t>(record::name + n));
        if (c == 0) break;
        text.set(n, c);
    }
    call.result(2, n);
}

// GETSIZEF low%, high%
void GETSIZEF(frame::CallContext& call) {
    const std::uint32_t size = record_word(call, record::size) |
                               std::uint32_t{record_word(call, static_cast<std::uint16_t>(record::size + 2))}
                                   << 16;
    call.two_word_result(1, 2, size);
}

// GETDATEF month%, day%, year%   (written day, year, month)
void GETDATEF(frame::CallContext& call) {
    const std::uint16_t date = record_word(call, record::date);
    call.result(2, date & 0x1F);
    call.result(3, (date >> 9) + 1980);
    call.result(1, (date >> 5) & 0x0F);
}

// GETTIMEF hour%, minute%, second%   (written hour, second, minute)
void GETTIMEF(frame::CallContext& call) {
    const std::uint16_t time = record_word(call, record::time);
    call.result(1, time >> 11);
    call.result(3, (time & 0x1F) * 2);
    call.result(2, (time >> 5) & 0x3F);
}

}  // namespace qbcall::routines
