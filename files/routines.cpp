// The registry entries of the routines in files/, made from its table.
#include "files/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "files/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("files", __VA_ARGS__)
const RoutineInfo table[] = {
#include "files/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> files_routines() {
    return table;
}

}  // namespace qbcall::frame
