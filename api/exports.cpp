// The 128 routines as C functions named by their public symbols, made from
// the routine tables: QPRINT(session, text, row, column) is
// qbcall_call(session, "QPRINT", {text, row, column}, 3).
//
// Each argument list is turned into a sequence, (text)(row)(column), and
// walked twice by a pair of macros that call each other in turn: once for the
// parameter list and once for the array of offsets.
#include <cstdint>

#include "api/session.hpp"
#include "api/sessions.hpp"
#include "qbcall/qbcall.h"
#include "routines/registry.hpp"

namespace {

int call_exported(qbcall_session* session, std::string_view name, const std::uint16_t* offsets,
                  std::size_t count) {
    const qbcall::api::Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    // The name comes from the same table as the registry, so it is listed.
    const auto* routine = qbcall::routines::registry().find(name);
    return s->call(*routine, offsets, count);
}

}  // namespace

// Expands the walk, then pastes _END to the macro name it leaves behind.
#define QBCALL_END(...) QBCALL_END_I(__VA_ARGS__)
#define QBCALL_END_I(...) __VA_ARGS__##_END

#define QBCALL_PARAMS_A(name) , std::uint16_t name QBCALL_PARAMS_B
#define QBCALL_PARAMS_B(name) , std::uint16_t name QBCALL_PARAMS_A
#define QBCALL_PARAMS_A_END
#define QBCALL_PARAMS_B_END
#define QBCALL_PARAMS(seq) QBCALL_END(QBCALL_PARAMS_A seq)

#define QBCALL_NAMES_A(name) name, QBCALL_NAMES_B
#define QBCALL_NAMES_B(name) name, QBCALL_NAMES_A
#define QBCALL_NAMES_A_END
#define QBCALL_NAMES_B_END
#define QBCALL_NAMES(seq) QBCALL_END(QBCALL_NAMES_A seq)

#define QBCALL_ARG(NAME, KIND, DIRECTION, MEANING) (NAME)

// The offsets array has a leading 0 so that it is never empty.
#define QBCALL_ROUTINE(NAME, MODULE, SUMMARY, REPORTS, CHANGES, EXAMPLE, ARGS)     \
    extern "C" QBCALL_API int NAME(qbcall_session* session QBCALL_PARAMS(ARGS)) {  \
        const std::uint16_t offsets[] = {0, QBCALL_NAMES(ARGS)};                   \
        return call_exported(session, #NAME, offsets + 1, std::size(offsets) - 1); \
    }

#define QBCALL_FAMILY(FOLDER, TITLE)
#include "routines/families.def"
