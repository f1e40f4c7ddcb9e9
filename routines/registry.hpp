// The library's own registry: the 128 routines of the seven families, put
// together from the families' tables (routines/families.def) above the
// families, so that neither the call frame below nor a family knows the
// others.
#pragma once

#include "frame/registry.hpp"

namespace qbcall::routines {

// Every routine in family order, and the families. A constant: made when the
// library is compiled, shared by every library instance.
const frame::Registry& registry();

}  // namespace qbcall::routines
