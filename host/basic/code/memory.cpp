// CLEAR and FRE on the modelled data segment.
#include "host/basic/code/memory.hpp"

#include <array>

#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/files.hpp"

namespace qbcall::host::basic {

namespace {

// CLEAR [, [, stack]]: every variable to 0 or "", dynamic arrays erased,
// static ones zeroed, files closed, GOSUB returns forgotten, and the stack
// laid out anew with `stack` bytes (its size so far when left out). The first
// two arguments are accepted and ignored, as QuickBASIC 4.5 ignores them.
void clear(Runtime& rt, const std::vector<NodePtr>& args) {
    if (rt.frame != &rt.module_frame)
        fail(Error::illegal_function_call);  // only at module level: the stack holds the callers
    std::uint32_t stack = rt.ds->stack_bytes();
    if (args.size() > 2 && args[2]) {
        const std::int32_t n = args[2]->whole(rt);
        if (n <= 0 || n > 0xFFFF) fail(Error::illegal_function_call);
        stack = static_cast<std::uint32_t>(n);
    }
    for (std::size_t k = 0; k < 2 && k < args.size(); ++k)
        if (args[k]) args[k]->whole(rt);
    close_all_files(rt);
    std::vector<bool> is_static(rt.global_arrays.size());
    for (const auto& [index, shape] : rt.program->static_arrays) is_static[index] = true;
    for (std::size_t i = 0; i < rt.global_arrays.size(); ++i)
        if (!is_static[i]) free_array(rt, rt.global_arrays[i]);
    rt.ds->clear_program(stack);
    rt.write_constants();  // CLEAR zeroes the variables, not the program's constants
    rt.gosubs.clear();
}

}  // namespace

const CommandRun command_CLEAR = clear;

std::int32_t set_far_heap(Runtime& rt, std::int32_t change) {
    return static_cast<std::int32_t>(rt.far_heap.change_size(change));
}

// FRE(s$) compacts the string space first, as QuickBASIC does, and then
// says what it holds free; FRE(n) says the same without compacting (the
// figure is what a compaction would leave). FRE(-2) is the stack no frame
// or temporary uses; FRE(-1) the far memory left for dynamic arrays.
std::int32_t free_memory(Runtime& rt, bool string_argument, std::int32_t number) {
    if (string_argument) {
        rt.ds->compact();
        return static_cast<std::int32_t>(rt.ds->string_space_free());
    }
    switch (number) {
    case -1:
        return static_cast<std::int32_t>(rt.far_heap.largest());
    case -2:
        return static_cast<std::int32_t>(rt.ds->stack_free());
    default:
        return static_cast<std::int32_t>(rt.ds->string_space_free());
    }
}

}  // namespace qbcall::host::basic
