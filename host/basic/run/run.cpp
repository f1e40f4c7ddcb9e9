// The statement loop, the typed stores and the arrays' memory.
#include "host/basic/run/run.hpp"

#include <algorithm>
#include <optional>

#include "machine/dos/dos.hpp"
#include "machine/dos/environment.hpp"

namespace qbcall::host::basic {

Runtime::Runtime(host::Caller& c, const Program& p)
    : caller(&c),
      ds(&c.data()),
      machine(&c.machine()),
      program(&p),
      vars(c.data().variables()),
      segment(c.segment()),
      console(c.machine()),
      graphics(c.machine()),
      far_heap(c.machine().dos().memory_arena()),
      def_seg(c.segment()),
      command_line(machine::dos::read_command_tail(c.machine().memory())) {
    const std::uint32_t start = machine::linear(segment, 0);
    if (start + 0x10000u + 8u > machine::memory_size)
        throw std::logic_error("a BASIC program's data segment must lie below F000h");
    memory_bytes = c.machine().memory().linear_bytes().data();
    fixed_base = memory_bytes + start;
    // The host's stop reaches the statement loop through the events flag,
    // which it already looks at before every statement.
    c.machine().set_stop_listener(&events.armed);
    if (c.machine().stop_requested()) events.armed = true;
}

Runtime::~Runtime() {
    machine->clear_stop_listener(&events.armed);
}

void LValue::set_whole(Runtime& rt, std::int32_t v) {
    rt.store_whole(far_address(rt), type, v);
}

void LValue::set_real(Runtime& rt, double v) {
    rt.store_real(far_address(rt), type, v);
}

std::string_view Runtime::string_copy(std::uint16_t descriptor, std::string& scratch) const {
    scratch = ds->text(descriptor);
    return scratch;
}

void LValue::store_text(Runtime& rt, std::string_view text) {
    rt.store_string(address(rt), text);
}

void Runtime::store_whole_from_real(std::uint16_t a, Type t, double v) {
    store_whole(a, t, t == Type::integer ? round_to_integer(v) : round_to_long(v));
}

std::int32_t Runtime::load_far_whole(FarAddress a, Type t) const {
    const host::SegmentView far = view_of(a.segment);
    return t == Type::integer ? far.integer(a.offset) : far.long_(a.offset);
}

double Runtime::load_far_real(FarAddress a, Type t) const {
    const host::SegmentView far = view_of(a.segment);
    return t == Type::single ? far.single(a.offset) : far.double_(a.offset);
}

void Runtime::store_far_whole(FarAddress a, Type t, std::int32_t v) {
    const host::SegmentView far = view_of(a.segment);
    if (t == Type::integer)
        far.set_integer(a.offset, static_cast<std::int16_t>(check_integer(v)));
    else
        far.set_long(a.offset, v);
}

void Runtime::store_whole_from_real(FarAddress a, Type t, double v) {
    store_whole(a, t, t == Type::integer ? round_to_integer(v) : round_to_long(v));
}

void Runtime::store_far_real(FarAddress a, Type t, double v) {
    const host::SegmentView far = view_of(a.segment);
    if (t == Type::single)
        far.set_single(a.offset, static_cast<float>(check_real(v, Type::single)));
    else
        far.set_double(a.offset, check_real(v, Type::double_));
}

std::uint16_t Runtime::store_temporary(Type t, Node& value) {
    const std::uint16_t at = ds->push(size_of(t));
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
        fail(Error::type_mismatch);  // a record is passed by reference, never copied
    }
    return at;
}

void Runtime::copy_back(const FarCopy& copy) {
    const host::SegmentView far = view_of(copy.far.segment);
    for (std::uint16_t i = 0; i < copy.bytes; ++i)
        far.set_byte(static_cast<std::uint16_t>(copy.far.offset + i),
                     vars.byte(static_cast<std::uint16_t>(copy.near + i)));
}

void Runtime::execute() {
    const auto& code = program->code;
    const StmtPtr* const statements_at = code.data();  // the list does not change while the program runs
    // Each statement's work passes on the machine clock (a counter it takes in when asked the time).
    std::uint64_t& work = machine->clock().work_cycles();
    try {
        // A run without a statement limit (every run but the fuzzer's and
        // some tests') takes the loop that does not count.
        if (statement_limit == 0) {
            while (!returning) {
                if (events.armed.load(std::memory_order_relaxed)) check_events(*this);
                Stmt* s = statements_at[pc++].get();
                work += machine::timing::cost::statement;
                try {
                    s->exec(*this);
                } catch (const BasicError& e) {
                    if (!trap(e)) throw;
                }
            }
        }
        while (!returning) {
            if (events.armed.load(std::memory_order_relaxed)) check_events(*this);
            Stmt* s = statements_at[pc++].get();
            if (++statements > statement_limit) throw StatementLimitReached{};
            work += machine::timing::cost::statement;
            try {
                s->exec(*this);
            } catch (const BasicError& e) {
                if (!trap(e)) throw;
            }
        }
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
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
    auto l = std::upper_bound(
        lines.begin(), lines.end(), resume_at,
        [](std::size_t at, const std::pair<std::size_t, std::uint32_t>& line) { return at < line.first; });
    erl = l == lines.begin() ? 0 : std::prev(l)->second;
    pc = error_handler;
    return true;
}

std::int32_t dimension_count(std::int64_t lower, std::int64_t upper) {
    if (upper < lower || upper - lower >= 0x10000) fail(Error::subscript_out_of_range);
    return static_cast<std::int32_t>(upper - lower + 1);
}

// A dynamic array of numbers, records or STRING * n gets a block of
// conventional memory of its own from DOS, its elements from offset 0; one
// of strings stays on the near heap, since its descriptors must be in the
// data segment.
void allocate_array(Runtime& rt, ArrayDesc& desc) {
    const std::uint64_t bytes = desc.bytes();
    if (desc.type == Type::string) {
        if (bytes > 0xFFFF) fail(Error::out_of_memory);
        desc.segment = rt.segment;
        desc.data = rt.ds->allocate(static_cast<std::uint16_t>(bytes));
    } else {
        if (bytes > 0x10000) fail(Error::out_of_memory);
        desc.segment = rt.far_heap.allocate(static_cast<std::uint32_t>(bytes));
        desc.data = 0;
    }
    desc.allocated = true;
    desc.settle(rt.memory_bytes);
}

void free_array(Runtime& rt, ArrayDesc& a) {
    if (!a.allocated) return;
    if (a.type == Type::string)
        for (std::uint32_t i = 0; i < a.elements(); ++i)
            rt.ds->release_string(static_cast<std::uint16_t>(a.data + 4 * i));
    if (a.segment == rt.segment)
        rt.ds->free_block(a.data, static_cast<std::uint16_t>(a.bytes()));
    else
        rt.far_heap.free(a.segment);
    a.allocated = false;
    a.settle(rt.memory_bytes);
}

// The program's variables, then its static arrays, one block at the bottom of
// the data segment; the string space and the stack share the rest.
void Runtime::run(std::size_t first, const std::function<void(Runtime&)>& prepare) {
    const std::uint16_t start = ds->heap_mark();
    if (start != program->data_start) throw std::logic_error("the data segment was used before the program");
    const std::uint32_t variables = program->globals_end > start ? program->globals_end - start : 0u;
    std::uint64_t data_bytes = variables;
    global_arrays.assign(program->global_arrays, ArrayDesc{});
    for (const auto& [index, shape] : program->static_arrays)
        data_bytes += (shape.bytes() + 1u) & ~std::uint64_t{1};
    if (data_bytes > 0xFFFF) fail(Error::out_of_memory);
    std::uint32_t at = ds->lay_out_program(static_cast<std::uint32_t>(data_bytes)) + variables;
    write_constants();
    for (const auto& [index, shape] : program->static_arrays) {
        ArrayDesc& a = global_arrays[index];
        a = shape;
        a.segment = segment;
        a.data = static_cast<std::uint16_t>(at);
        a.allocated = true;
        a.settle(memory_bytes);
        at += static_cast<std::uint32_t>((shape.bytes() + 1u) & ~std::uint64_t{1});
    }
    if (prepare) prepare(*this);
    pc = first;
    std::optional<Pos> ended_at;  // the END, STOP or SYSTEM that ended the run
    try {
        execute();
    } catch (const ProgramEnd&) {
        ended_at = program->code[pc - 1]->pos;
    }
    // END, STOP, SYSTEM or the last statement: what the files hold goes to
    // DOS now, and a full disk is still the program's error, at the
    // statement that ended the run, or at no statement when the run went
    // past its last one.
    try {
        files.flush();
    } catch (...) {
        if (!error_located) {
            error_located = true;
            error_pos = ended_at.value_or(Pos{});
        }
        throw;
    }
    // Background music still queued plays to its end before the run ends.
    play_until(*this, 0);
}

}  // namespace qbcall::host::basic
