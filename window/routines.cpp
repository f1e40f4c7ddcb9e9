// Entry points of the routines in window/.
#include "window/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_window_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
