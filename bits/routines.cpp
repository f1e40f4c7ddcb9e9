// The registry entries of the routines in bits/, made from its table.
#include "bits/routines.hpp"

#include "frame/routine_table.hpp"

namespace qbcall::frame {

namespace {

#define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
#include "bits/routines.def"
#undef QBCALL_ROUTINE

#define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("bits", __VA_ARGS__)
const RoutineInfo table[] = {
#include "bits/routines.def"
};
#undef QBCALL_ROUTINE

}  // namespace

std::span<const RoutineInfo> bits_routines() {
    return table;
}

}  // namespace qbcall::frame
