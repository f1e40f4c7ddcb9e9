#include "routines/registry.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Every routine's entry point, declared from the tables; each is defined in
// the source file of its module.
#define QBCALL_FAMILY(FOLDER, TITLE)
#define QBCALL_ARG(NAME, KIND, DIRECTION, MEANING)
#define QBCALL_ROUTINE(NAME, ...) void NAME(frame::CallContext& call);
#include "routines/families.def"
#undef QBCALL_ROUTINE
#undef QBCALL_ARG

namespace {

using frame::Argument;
using frame::Family;
using frame::RoutineInfo;

// One argument array per routine, ending in an empty Argument so that a
// routine without arguments has one too; the entry's span leaves it out.
#define QBCALL_ARG(NAME, KIND, DIRECTION, MEANING) \
    Argument{#NAME, frame::ArgKind::KIND, frame::Direction::DIRECTION, MEANING},
#define QBCALL_ROUTINE(NAME, MODULE, SUMMARY, REPORTS, CHANGES, EXAMPLE, ARGS) \
    constexpr Argument NAME##_arguments[] = {ARGS Argument{}};
#include "routines/families.def"
#undef QBCALL_ROUTINE
#undef QBCALL_FAMILY

// The tables read as one list of rows: each family's row, then a row for
// each of its routines (whose folder is the family's, filled in below).
struct Row {
    Family family;  // a family's row has its folder; a routine's row none
    RoutineInfo routine;
};

constexpr Row rows[] = {
#define QBCALL_FAMILY(FOLDER, TITLE) Row{{#FOLDER, TITLE}, {}},
#define QBCALL_ROUTINE(NAME, MODULE, SUMMARY, REPORTS, CHANGES, EXAMPLE, ARGS)         \
    Row{{},                                                                            \
        {#NAME,                                                                        \
         static_cast<std::uint8_t>(std::size(NAME##_arguments) - 1),                   \
         MODULE,                                                                       \
         {},                                                                           \
         &NAME,                                                                        \
         std::span<const Argument>(NAME##_arguments, std::size(NAME##_arguments) - 1), \
         SUMMARY,                                                                      \
         REPORTS,                                                                      \
         CHANGES,                                                                      \
         EXAMPLE}},
#include "routines/families.def"
#undef QBCALL_ROUTINE
#undef QBCALL_FAMILY
#undef QBCALL_ARG
};

constexpr std::size_t family_count = [] {
    std::size_t n = 0;
    for (const Row& row : rows)
        if (!row.family.folder.empty()) ++n;
    return n;
}();

constexpr auto families = [] {
    std::array<Family, family_count> table{};
    std::size_t k = 0;
    for (const Row& row : rows)
        if (!row.family.folder.empty()) table[k++] = row.family;
    return table;
}();

constexpr auto routines = [] {
    std::array<RoutineInfo, std::size(rows) - family_count> table{};
    std::string_view folder;
    std::size_t k = 0;
    for (const Row& row : rows) {
        if (!row.family.folder.empty()) {
            folder = row.family.folder;
        } else {
            table[k] = row.routine;
            table[k++].folder = folder;
        }
    }
    return table;
}();

static_assert(std::size(routines) == 128, "the library has 128 routines");
static_assert(!rows[0].family.folder.empty(), "every table names its family before its routines");

constexpr frame::Registry standard{routines, families};

}  // namespace

const frame::Registry& registry() {
    return standard;
}

}  // namespace qbcall::routines
