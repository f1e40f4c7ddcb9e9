// The registry entries of the routines in devices/, made from its table.
#include "devices/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "devices/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("devices", __VA_ARGS__)
const RoutineInfo table[] = {
#include "devices/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> devices_routines() {
    return table;
}

}  // namespace qbcall::frame
