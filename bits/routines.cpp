// Entry points of the routines in bits/.
#include "bits/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_bits_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("ADDMATI", &ADDMATI);
    binder.bind("SETMATI", &SETMATI);
    binder.bind("BLOCKMOVE", &BLOCKMOVE);
    binder.bind("DATASEG", &DATASEG);
    binder.bind("LROTATE", &LROTATE);
    binder.bind("RROTATE", &RROTATE);
    binder.bind("SHIFTL", &SHIFTL);
    binder.bind("SHIFTR", &SHIFTR);
    binder.bind("MULTIAND", &MULTIAND);
    binder.bind("MULTIOR", &MULTIOR);
    binder.bind("MULTIXOR", &MULTIXOR);
    binder.bind("READBITF", &READBITF);
    binder.bind("WRITEBITF", &WRITEBITF);
}

}  // namespace qbcall::frame
