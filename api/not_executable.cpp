// What the shared library does when it is run as a program: it says that it
// is a library and ends with status 1. The linker makes this the entry point
// of libqbcall.so, and the .interp section names the dynamic loader, which
// the system needs to start a position-independent file at all.
#include <unistd.h>

#if defined(__x86_64__)
#define QBCALL_INTERPRETER "/lib64/ld-linux-x86-64.so.2"
#elif defined(__aarch64__)
#define QBCALL_INTERPRETER "/lib/ld-linux-aarch64.so.1"
#endif

#ifdef QBCALL_INTERPRETER
extern "C" {

[[gnu::section(".interp"), gnu::used]] const char qbcall_interpreter[] = QBCALL_INTERPRETER;

// Entered from the loader with the stack as a program's start finds it, not
// as a call leaves it: realign before calling into the C library.
[[noreturn, gnu::force_align_arg_pointer, gnu::used]] void qbcall_run_as_program() {
    static const char message[] = "QuickBASIC User Libraries are not MSDOS executable.\n";
    const ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

}  // extern "C"
#endif
