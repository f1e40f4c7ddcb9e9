// Entry points of the routines in devices/.
#include "devices/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_devices_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
