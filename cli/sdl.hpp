// SDL2, loaded when a window is asked for and not before.
//
// The command does not link SDL: `--window` opens libSDL2-2.0.so.0 with
// dlopen and takes the functions it uses from it, so that a run without a
// window starts as fast as ever and a system without SDL runs everything
// else. SDL's headers give the types and the functions' signatures only.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace qbcall::cli {

#define QBCALL_SDL_FUNCTIONS(X)   \
    X(SDL_Init)                   \
    X(SDL_Quit)                   \
    X(SDL_GetError)               \
    X(SDL_SetHint)                \
    X(SDL_GetCurrentVideoDriver)  \
    X(SDL_CreateWindow)           \
    X(SDL_DestroyWindow)          \
    X(SDL_SetWindowTitle)         \
    X(SDL_GetWindowSize)          \
    X(SDL_SetWindowSize)          \
    X(SDL_SetWindowMinimumSize)   \
    X(SDL_GetWindowDisplayIndex)  \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_CreateRenderer)         \
    X(SDL_DestroyRenderer)        \
    X(SDL_GetRendererOutputSize)  \
    X(SDL_CreateTexture)          \
    X(SDL_DestroyTexture)         \
    X(SDL_UpdateTexture)          \
    X(SDL_SetRenderDrawColor)     \
    X(SDL_RenderClear)            \
    X(SDL_RenderCopy)             \
    X(SDL_RenderPresent)          \
    X(SDL_RenderReadPixels)       \
    X(SDL_PollEvent)              \
    X(SDL_WaitEventTimeout)       \
    X(SDL_PushEvent)              \
    X(SDL_GetModState)            \
    X(SDL_StartTextInput)         \
    X(SDL_StopTextInput)

// The functions of the loaded library, named as SDL names them.
struct Sdl {
#define QBCALL_SDL_POINTER(name) decltype(&::name) name = nullptr;
    QBCALL_SDL_FUNCTIONS(QBCALL_SDL_POINTER)
#undef QBCALL_SDL_POINTER

    Sdl() = default;
    ~Sdl();
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;

    // The library's file name, as Debian's libsdl2-2.0-0 installs it.
    static constexpr const char* library = "libSDL2-2.0.so.0";
    // Loads it; nullptr, with `error` saying why, when it is not there or
    // lacks a function.
    static std::unique_ptr<Sdl> load(std::string& error);

private:
    void* handle_ = nullptr;
};

}  // namespace qbcall::cli
