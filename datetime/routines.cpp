// Entry points of the routines in datetime/.
#include "datetime/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_datetime_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
