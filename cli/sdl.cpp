#include "cli/sdl.hpp"

#include <dlfcn.h>

namespace qbcall::cli {

// The library stays loaded to the end of the process: what it loads in
// turn (the display's client libraries, the GL drivers) may have left
// handlers that run at exit.
Sdl::~Sdl() = default;

std::unique_ptr<Sdl> Sdl::load(std::string& error) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = std::string("cannot load SDL2 (") + (why != nullptr ? why : library) +
                "); install Debian's libsdl2-2.0-0";
        return nullptr;
    }
    auto sdl = std::make_unique<Sdl>();
    sdl->handle_ = handle;
#define QBCALL_SDL_LOOKUP(name)                                                           \
    sdl->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                \
    if (sdl->name == nullptr) {                                                           \
        error = std::string("cannot use SDL2: ") + library + " has no function " + #name; \
        return nullptr;                                                                   \
    }
    QBCALL_SDL_FUNCTIONS(QBCALL_SDL_LOOKUP)
#undef QBCALL_SDL_LOOKUP
    return sdl;
}

}  // namespace qbcall::cli
