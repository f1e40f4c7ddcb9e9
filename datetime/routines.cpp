// The registry entries of the routines in datetime/, made from its table.
#include "datetime/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "datetime/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("datetime", __VA_ARGS__)
const RoutineInfo table[] = {
#include "datetime/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> datetime_routines() {
    return table;
}

}  // namespace qbcall::frame
