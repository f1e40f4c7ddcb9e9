// The registry entries of the routines in window/, made from its table.
#include "window/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "window/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("window", __VA_ARGS__)
const RoutineInfo table[] = {
#include "window/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> window_routines() {
    return table;
}

}  // namespace qbcall::frame
