// Entry points of the routines in window/.
#include "window/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_window_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("MAKEWINDOW", &MAKEWINDOW);
}

}  // namespace qbcall::frame
