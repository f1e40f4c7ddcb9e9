// The statement loop, procedure calls and the typed stores.
#include <algorithm>

#include "host/basic/nodes.hpp"
#include "host/basic/records.hpp"
#include "machine/dos/environment.hpp"

namespace qbcall::host::basic {

namespace {
// ProcCall::invoke and Runtime::execute call each other, so a BASIC call also takes room on the
// host's own stack; this bounds the nesting.
constexpr int max_call_depth = 512;
}

Runtime::Runtime(host::Caller& c, const Program& p)
    : caller(&c),
      ds(&c.data()),
      machine(&c.machine()),
      program(&p),
      vars(c.data().variables()),
      segment(c.segment()),
      console(c.machine()),
      def_seg(c.segment()),
      command_line(machine::dos::read_command_tail(c.machine().memory())) {}

void LValue::store_text(Runtime& rt, std::string_view text) {
    rt.store_string(address(rt), text);
}

// The check gets the full 32-bit value before the cast narrows it: 40000 reaches check_integer as
// 40000, not as -25536.
void Runtime::store_whole(std::uint16_t a, Type t, std::int32_t v) {
    if (t == Type::integer)
        set16(a, static_cast<std::int16_t>(check_integer(v)));
    else
        set32(a, v);
}

void Runtime::store_whole_from_real(std::uint16_t a, Type t, double v) {
    store_whole(a, t, t == Type::integer ? round_to_integer(v) : round_to_long(v));
}

// As with whole numbers, the check comes before the cast to float.
void Runtime::store_real(std::uint16_t a, Type t, double v) {
    if (t == Type::single)
        setf(a, static_cast<float>(check_real(v, Type::single)));
    else
        setd(a, check_real(v, Type::double_));
}

// Makes the hidden variable for an argument that is passed as a value. The slot is allocated
// before the value is computed, so a function called within the expression takes its own heap mark
// after the slot, and its cleanup leaves the slot alone.
std::uint16_t Runtime::store_temporary(Type t, Node& value) {
    const std::uint16_t at = ds->allocate(size_of(t));
    switch (t) {
    case Type::integer:
    case Type::long_:
        store_whole(at, t, value.whole(*this));
        break;
    case Type::single:
    case Type::double_:
        store_real(at, t, value.real(*this));
        break;
    case Type::string:
        store_string(at, value.str(*this));
        break;
    case Type::record:
        fail(13);  // a record is passed by reference, never copied
    }
    return at;
}

// Runs statements from pc until one sets returning or an exception leaves; there is no test for
// the end of the code. ProcCall::invoke enters here again for a procedure, so loops can be nested,
// and they share pc.
void Runtime::execute() {
    const auto& code = program->code;
    try {
        while (!returning) {
            if (events.armed) check_events(*this);
            // pc moves on before the statement runs, so a jump can simply set it, and pc - 1 names
            // the statement in hand for error positions and RESUME.
            Stmt* s = code[pc++].get();
            // With a limit of 3, the fourth statement throws before it runs. Without a limit
            // nothing is counted.
            if (statement_limit != 0 && ++statements > statement_limit) throw StatementLimitReached{};
            try {
                s->exec(*this);
            } catch (const BasicError& e) {
                if (!trap(e)) throw;
            }
        }
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        // The innermost loop records the position. The loops around it find the flag set and leave
        // it, since pc still points into the inner procedure.
        if (!error_located) {
            error_located = true;
            error_pos = code[pc - 1]->pos;
        }
        throw;
    }
}

// An error while ON ERROR GOTO has a handler, and no error is being handled:
// the handler runs, in the statement loop where the error happened, until a
// RESUME goes back.
bool Runtime::trap(const BasicError& e) {
    if (error_handler == no_handler || handling_error) return false;
    handling_error = true;
    err = e.code();
    resume_at = pc - 1;
    const auto& lines = program->line_numbers;
    // Finds the last numbered line at or before the failing statement, which needs the list sorted
    // by statement index. With entries (0, 10) and (3, 20), a fault at statement 2 gives ERL 10
    // and one at statement 3 gives 20; a fault before the first entry gives 0.
    auto l = std::upper_bound(
        lines.begin(), lines.end(), resume_at,
        [](std::size_t at, const std::pair<std::size_t, std::uint32_t>& line) { return at < line.first; });
    erl = l == lines.begin() ? 0 : std::prev(l)->second;
    pc = error_handler;
    return true;
}

// Both bounds count, so 0 to 10 gives 11 and equal bounds give 1. The largest count let through is
// 65536. The 64-bit parameters keep the subtraction of 32-bit bounds from overflowing.
std::int32_t dimension_count(std::int64_t lower, std::int64_t upper) {
    if (upper < lower || upper - lower >= 0x10000) fail(9);
    return static_cast<std::int32_t>(upper - lower + 1);
}

void allocate_array(Runtime& rt, ArrayDesc& desc) {
    const std::uint64_t bytes = desc.bytes();
    // Tested before the cast below, which would turn 65536 bytes into 0.
    if (bytes > 0xFFFF) fail(7);
    desc.data = rt.ds->allocate(static_cast<std::uint16_t>(bytes));
    desc.allocated = true;
}

void Runtime::run() {
    const std::uint16_t start = ds->heap_mark();
    // The offsets of the variables were fixed when the program was compiled, so the heap has to
    // begin just where the compiler assumed.
    if (start != program->data_start) throw std::logic_error("the data segment was used before the program");
    if (program->globals_end > start) ds->allocate(static_cast<std::uint16_t>(program->globals_end - start));
    global_arrays.assign(program->global_arrays, ArrayDesc{});
    // Static arrays get their storage after the global variables and before the first statement
    // runs.
    for (const auto& [index, shape] : program->static_arrays) {
        global_arrays[index] = shape;
        allocate_array(*this, global_arrays[index]);
    }
    pc = 0;
    try {
        execute();
    } catch (const ProgramEnd&) {
    }
}

namespace {

// Has to run before the heap goes back to the call's mark, while the descriptors can still be
// read. Elements of a string array lie 4 bytes apart, so element 3 is at data + 12.
void release_frame_strings(Runtime& rt, Frame& f) {
    for (const std::uint16_t s : f.proc->local_strings)
        rt.ds->release_string(static_cast<std::uint16_t>(f.base + s));
    for (auto& a : f.arrays) {
        if (!a.allocated || a.type != Type::string) continue;
        for (std::uint64_t i = 0; i < a.elements(); ++i)
            rt.ds->release_string(static_cast<std::uint16_t>(a.data + 4 * i));
    }
}

}  // namespace

// Evaluates the arguments, runs the procedure in a nested execute, hands the finished frame to
// result and then gives back the call's heap. result must copy what it needs, because the frame's
// memory is released before invoke returns.
template <class Result>
void ProcCall::invoke(Runtime& rt, Result&& result) const {
    if (rt.depth >= max_call_depth) throw BasicError(28, "Out of stack space");
    auto& ds = *rt.ds;
    const std::uint16_t mark = ds.heap_mark();
    Frame f;
    f.proc = proc;
    f.params.resize(args.size());
    f.array_params.resize(args.size());
    std::vector<std::uint16_t> temp_strings;
    std::vector<std::uint16_t> back;  // where each STRING * n argument lay when the call was made
    auto cleanup = [&] {
        for (auto s : temp_strings) ds.release_string(s);
        ds.release_to(mark);
    };
    try {
        for (std::size_t k = 0; k < args.size(); ++k) {
            const Argument& a = args[k];
            if (a.array) {
                f.array_params[k] = &a.array_ref.get(rt);
            } else if (a.direct != nullptr) {
                // The procedure gets the variable's own address, so what it assigns lands in the
                // caller's variable.
                f.params[k] = a.direct->address(rt);
            } else {
                const std::uint16_t at = rt.store_temporary(a.temp_type, *a.value);
                if (a.temp_type == Type::string) temp_strings.push_back(at);
                f.params[k] = at;
                if (a.copy_back != nullptr) {
                    if (back.empty()) back.resize(args.size());
                    // The address is taken before the call, since the procedure may change an
                    // index it depends on.
                    back[k] = a.copy_back->address(rt);
                }
            }
        }
        f.base = proc->frame_size == 0 ? ds.heap_mark() : ds.allocate(proc->frame_size);
    } catch (...) {
        cleanup();
        throw;
    }
    f.arrays.resize(proc->local_arrays);
    f.gosub_depth = rt.gosubs.size();
    Frame* saved_frame = rt.frame;
    const std::size_t saved_pc = rt.pc;
    // Switched after the arguments are evaluated, as their expressions refer to the caller's
    // locals.
    rt.frame = &f;
    rt.pc = proc->entry;
    ++rt.depth;
    try {
        rt.execute();
    } catch (...) {
        // The run is over; put the caller's frame back so nothing points at this one.
        rt.frame = saved_frame;
        --rt.depth;
        throw;
    }
    rt.returning = false;
    --rt.depth;
    rt.frame = &f;
    result(f);
    // A STRING * n went as a variable-length copy; what the procedure left
    // in the copy goes back, cut or padded to the variable's length.
    for (std::size_t k = 0; k < back.size(); ++k)
        if (args[k].copy_back != nullptr) copy_back(rt, *args[k].copy_back, back[k], f.params[k]);
    release_frame_strings(rt, f);
    // Drops the GOSUBs the procedure left open when it returned.
    rt.gosubs.resize(f.gosub_depth);
    rt.frame = saved_frame;
    rt.pc = saved_pc;
    cleanup();
}

// A static result lies at a fixed offset, another one relative to the call's frame: base 0x2000
// and offset 6 give 0x2006.
std::uint16_t result_address(const Frame& f, const Procedure& p) {
    return p.result_static ? p.result_offset : static_cast<std::uint16_t>(f.base + p.result_offset);
}

void CallProc::exec(Runtime& rt) {
    call.invoke(rt, [](Frame&) {});
}

// The result is read inside the callback, while the frame still exists; real and str work the same
// way.
std::int32_t FunctionCall::whole(Runtime& rt) {
    std::int32_t v = 0;
    call.invoke(rt, [&](Frame& f) { v = rt.load_whole(result_address(f, *call.proc), type); });
    return v;
}

double FunctionCall::real(Runtime& rt) {
    double v = 0;
    call.invoke(rt, [&](Frame& f) { v = rt.load_real(result_address(f, *call.proc), type); });
    return v;
}

std::string FunctionCall::str(Runtime& rt) {
    std::string v;
    call.invoke(rt, [&](Frame& f) { v = rt.load_string(result_address(f, *call.proc)); });
    return v;
}

}  // namespace qbcall::host::basic
