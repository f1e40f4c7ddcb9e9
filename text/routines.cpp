// Entry points of the routines in text/.
#include "text/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_text_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
