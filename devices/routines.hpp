// The public routines of devices/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {
}  // namespace qbcall::routines
