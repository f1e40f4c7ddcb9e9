// Entry points of the routines in files/.
#include "files/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_files_routines(RoutineBinder& binder) {
    (void)binder;
}

}  // namespace qbcall::frame
