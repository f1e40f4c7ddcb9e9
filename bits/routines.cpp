// Entry points of the routines in bits/.
#include "bits/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_bits_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
