// The registry entries of the routines in text/, made from its table.
#include "text/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "text/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("text", __VA_ARGS__)
const RoutineInfo table[] = {
#include "text/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> text_routines() {
    return table;
}

}  // namespace qbcall::frame
