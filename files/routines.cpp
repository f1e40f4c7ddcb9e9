// Entry points of the routines in files/.
#include "files/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_files_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("FCREATE", &FCREATE);
    binder.bind("FOPEN", &FOPEN);
    binder.bind("FREAD", &FREAD);
    binder.bind("FWRITE", &FWRITE);
    binder.bind("FSETREC", &FSETREC);
    binder.bind("FSETEND", &FSETEND);
    binder.bind("FCLOSE", &FCLOSE);
    binder.bind("COPYFILE", &COPYFILE);
    binder.bind("MLOAD", &MLOAD);
}

}  // namespace qbcall::frame
