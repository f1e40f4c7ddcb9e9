// The registry entries of the routines in screen/, made from its table.
#include "screen/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "screen/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("screen", __VA_ARGS__)
const RoutineInfo table[] = {
#include "screen/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> screen_routines() {
    return table;
}

}  // namespace qbcall::frame
