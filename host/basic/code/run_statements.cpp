// The statements: assignment, loops, GOSUB, library calls, PRINT, INPUT and
// the statements with a syntax of their own.
#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>

#include "host/basic/code/nodes.hpp"
#include "host/basic/code/records.hpp"
#include "host/basic/run/using.hpp"

namespace qbcall::host::basic {

// Runs the BASIC statements: each exec evaluates its operand nodes against the Runtime, then
// stores a result, produces output or moves control. Control moves by writing rt.pc, which already
// stands past the running statement, so a statement that leaves it alone falls through to the
// next. GOSUB and RETURN share the rt.gosubs stack, READ and RESTORE the rt.data_pos cursor, and
// ON ERROR and RESUME the handler state. FOR and NEXT share one ForStep, and library calls and
// PRINT settle on a faster path at their first run and keep that choice in the node. Operands are
// generally evaluated before a string, console line or stack is touched, because evaluating them
// can run other code.
void Assign::exec(Runtime& rt) {
    switch (target->type) {
    case Type::integer:
    case Type::long_: {
        // The value comes before the target's address, so whatever evaluating it does is over when
        // the address is taken.
        const std::int32_t v = value->whole(rt);
        rt.store_whole(target->far_address(rt), target->type, v);
        break;
    }
    case Type::single:
    case Type::double_: {
        const double v = value->real(rt);
        rt.store_real(target->far_address(rt), target->type, v);
        break;
    }
    case Type::string: {
        std::string keep;
        std::string_view v = value->view(rt, keep);
        // Locating a target that is not quiet may do work of its own, so the text is first held in
        // keep instead of staying a view of storage which that work could change.
        if (!target->quiet()) v = keep_text(v, keep);
        target->store_text(rt, v);
        break;
    }
    case Type::record:
        copy_record(rt, *target, *value);
        break;
    }
}

void AssignString::exec(Runtime& rt) {
    std::string keep;
    const std::string_view v = view_of(*value, rt, keep);
    // Without a target node, the descriptor's offset is already known and nothing has to be
    // evaluated to find it.
    rt.ds->assign(target ? target->address(rt) : descriptor, v);
}

void AssignConcat::exec(Runtime& rt) {
    std::string keep_head, keep_tail;
    std::string_view h = view_of(*head, rt, keep_head);
    // The head must survive the evaluation of the tail, so it is held in keep_head unless the tail
    // is known to be quiet.
    if (!tail_quiet) h = keep_text(h, keep_head);
    const std::string_view t = view_of(*tail, rt, keep_tail);
    rt.ds->assign(target ? target->address(rt) : descriptor, h, t);
}

void AppendString::exec(Runtime& rt) {
    std::string keep;
    const std::string_view more = view_of(*tail, rt, keep);
    const std::uint16_t d = target->address(rt);
    // When the text cannot grow where it lies, the code below builds the joined string separately
    // and stores it as a new value.
    if (rt.ds->append_in_place(d, more)) return;
    std::string whole = rt.load_string(d);
    whole += more;
    // The limit is 32767 characters: 32000 plus 767 passes, 32000 plus 768 fails. The test comes
    // before the store, so the target keeps its old text on failure.
    if (whole.size() > 0x7FFF) fail(Error::string_too_long);
    rt.store_string(d, whole);
}

void ForStep::classify() {
    // Set before the tests so that each early return leaves the loop general and no longer
    // unknown; the classification is then not repeated.
    form = Form::general;
    auto* v = dynamic_cast<GlobalWhole*>(var.get());
    if (v == nullptr) return;
    // Accepts only a constant or a whole-number global, the two operands that can be read without
    // asking a node. Anything else makes the loop general.
    auto operand = [](Node& n, Operand& o) {
        if (auto* c = dynamic_cast<ConstWhole*>(&n)) {
            o.constant = true;
            o.value = c->value;
            return true;
        }
        if (auto* g = dynamic_cast<GlobalWhole*>(&n)) {
            o.offset = g->offset;
            return true;
        }
        return false;
    };
    if (!operand(*limit, fixed_limit) || !operand(*step, fixed_step)) return;
    var_offset = v->offset;
    form = v->type == Type::integer ? Form::integer_fixed : Form::long_fixed;
}

template <bool Integer>
void ForStep::next_fixed(Runtime& rt, std::size_t to) {
    using Value = std::conditional_t<Integer, std::int16_t, std::int32_t>;
    auto read = [&](const Operand& o) -> std::int64_t {
        return o.constant ? o.value : rt.fixed<Value>(o.offset);
    };
    // The sum is formed in 64 bits, so it cannot wrap before the range check sees it.
    std::int64_t v = rt.fixed<Value>(var_offset);
    const std::int64_t limit_value = read(fixed_limit);
    const std::int64_t step_value = read(fixed_step);
    v += step_value;
    if constexpr (Integer) {
        // Checked before the store: an INTEGER at 32767 with step 1 gives 32768 and fails, and the
        // variable still holds 32767.
        if (v < -32768 || v > 32767) fail(Error::overflow);
        rt.set_fixed(var_offset, static_cast<std::int16_t>(v));
    } else {
        rt.set_fixed(var_offset, check_long(v));
    }
    // The sign of the step picks the direction, and a zero step counts as upward. With a limit of
    // 3 and step 1, going from 3 to 4 ends the loop and leaves 4 in the variable.
    const bool done = step_value >= 0 ? v > limit_value : v < limit_value;
    if (!done) rt.pc = to;
}

// The target here is where the loop continues, taken while the loop is not done. The default case
// also covers a head not yet classified, which advance does first.
void ForNext::exec(Runtime& rt) {
    switch (head->form) {
    case ForStep::Form::integer_fixed:
        head->next_fixed<true>(rt, target);
        return;
    case ForStep::Form::long_fixed:
        head->next_fixed<false>(rt, target);
        return;
    default:
        head->advance(rt, false, target);
    }
}

// The target here is where control goes if the loop is already done on entry, so the body may run
// zero times.
void ForStep::exec(Runtime& rt) {
    advance(rt, true, target);
}

// Serves both ends of the loop. On entry (initial) it only tests the variable; at NEXT it adds the
// step first. A general loop asks its limit and step nodes again on every pass, as no copy is kept
// here.
void ForStep::advance(Runtime& rt, bool initial, std::size_t to) {
    if (form == Form::unknown) classify();
    if (is_whole(var->type)) {
        // The fixed form reads its variable, limit and step in place; the
        // general one asks their nodes, in the same order.
        const bool integer = var->type == Type::integer;
        const bool fixed = form == Form::integer_fixed || form == Form::long_fixed;
        auto fixed_value = [&](std::uint16_t offset) -> std::int64_t {
            return integer ? rt.fixed<std::int16_t>(offset) : rt.fixed<std::int32_t>(offset);
        };
        auto read = [&](const Operand& o, Node& n) -> std::int64_t {
            if (!fixed) return n.whole(rt);
            return o.constant ? o.value : fixed_value(o.offset);
        };
        std::int64_t v = fixed ? fixed_value(var_offset) : var->whole(rt);
        const std::int64_t limit_value = read(fixed_limit, *limit);
        const std::int64_t step_value = read(fixed_step, *step);
        if (!initial) {
            v += step_value;
            if (integer && (v < -32768 || v > 32767)) fail(Error::overflow);
            if (!fixed)
                rt.store_whole(var->far_address(rt), var->type, check_long(v));
            else if (integer)
                rt.set_fixed(var_offset, static_cast<std::int16_t>(v));
            else
                rt.set_fixed(var_offset, check_long(v));
        }
        const bool done = step_value >= 0 ? v > limit_value : v < limit_value;
        // One test for both ends: on entry the jump is taken when the loop is done, at NEXT when
        // it is not.
        if (done == initial) rt.pc = to;
        return;
    }
    LValue& x = *var;
    double v = x.real(rt);
    const double limit_value = limit->real(rt);
    const double step_value = step->real(rt);
    if (!initial) {
        v += step_value;
        rt.store_real(x.far_address(rt), x.type, v);
        // Read back so that the test uses the value at the variable's own precision: a SINGLE is
        // compared as stored, not as the wider sum.
        v = x.real(rt);
    }
    const bool done = step_value >= 0 ? v > limit_value : v < limit_value;
    if (done == initial) rt.pc = to;
}

void OnJump::exec(Runtime& rt) {
    const std::int32_t n = selector->whole(rt);
    // A selector outside 0 to 255 is an error, while 0 or a number beyond the list just falls
    // through. With three targets, 2 goes to targets[1], 4 does nothing and 256 fails.
    if (n < 0 || n > 255) fail(Error::illegal_function_call);
    if (n == 0 || static_cast<std::size_t>(n) > targets.size()) return;
    if (gosub) {
        if (rt.gosubs.size() >= 4096) throw BasicError(Error::out_of_stack_space);
        // Pushed only once the jump is certain, so a selector that falls through leaves no return
        // address behind.
        rt.gosubs.push_back(rt.pc);
    }
    rt.pc = targets[static_cast<std::size_t>(n - 1)];
}

void Gosub::exec(Runtime& rt) {
    if (rt.gosubs.size() >= 4096) throw BasicError(Error::out_of_stack_space);
    // The counter already points past this statement, so the saved value is where RETURN resumes.
    rt.gosubs.push_back(rt.pc);
    rt.pc = target;
}

void Return::exec(Runtime& rt) {
    // Entries up to the frame's gosub_depth lie below this frame's own, so a RETURN inside a
    // procedure cannot use up a GOSUB made by its caller.
    if (rt.gosubs.size() <= rt.frame->gosub_depth) fail(Error::return_without_gosub);
    rt.pc = rt.gosubs.back();
    rt.gosubs.pop_back();
}

void ReturnTo::exec(Runtime& rt) {
    if (rt.gosubs.size() <= rt.frame->gosub_depth) fail(Error::return_without_gosub);
    // The return address is dropped, not used, which keeps the stack in step although control goes
    // to the given target.
    rt.gosubs.pop_back();
    rt.pc = target;
}

namespace {

// The offset of a module-level variable passed by reference, which is the
// same at every run of the program; none for anything else (a local, a
// parameter, an array element, a record field, a STRING * n, a value).
std::optional<std::uint16_t> fixed_offset(const Argument& a) {
    // Constants are tested first: they have a fixed place of their own, whatever the other fields
    // say.
    if (a.constant_bytes != 0) return a.constant_at;
    if (a.by_value || a.copy_back != nullptr || a.direct == nullptr) return std::nullopt;
    if (const auto* g = dynamic_cast<const GlobalWhole*>(a.direct)) return g->offset;
    if (const auto* v = dynamic_cast<const VarRef*>(a.direct); v != nullptr && v->scope == Scope::global)
        return v->slot;
    return std::nullopt;
}

}  // namespace

// Calls the routine by one of two plans, chosen at the first run. The fixed plan applies when each
// argument has an offset that stays the same, and reuses one prepared list. The general plan works
// out each offset per call, makes temporaries and copies results back.
void CallLibrary::exec(Runtime& rt) {
    rt.files.flush();  // a routine given a file's handle finds every byte written
    if (plan == Plan::fixed) [[likely]] {
        // Only constants marked constant_written are restored here, since an earlier call may have
        // left other bytes in them.
        for (std::size_t i = 0; i < rewritten; ++i) {
            const Argument& a = args[rewrite[i]];
            rt.write_constants(a.constant_at, a.constant_bytes);
        }
        rt.caller->call_with_offsets(*routine, fixed_offsets, args.size());
        return;
    }
    if (plan == Plan::unknown) {
        // The prepared lists have max_args places, so a longer argument list cannot use the fixed
        // plan.
        plan = args.size() <= frame::max_args ? Plan::fixed : Plan::general;
        for (std::size_t k = 0; k < args.size() && plan == Plan::fixed; ++k) {
            if (const auto offset = fixed_offset(args[k])) {
                fixed_offsets[k] = *offset;
                if (args[k].constant_written) rewrite[rewritten++] = static_cast<std::uint8_t>(k);
            } else {
                // One argument without a fixed offset makes the whole call general. What was
                // already put in fixed_offsets and rewrite is then not read.
                plan = Plan::general;
            }
        }
        if (plan == Plan::fixed) {
            // The plan is now fixed, so this second entry takes the short path above and goes no
            // deeper.
            exec(rt);
            return;
        }
    }
    auto& ds = *rt.ds;
    // Everything pushed for this call lies beyond the mark, and cleanup returns to it however the
    // call ends.
    const std::uint16_t mark = ds.stack_mark();
    // The offsets pushed, as compiled code pushes them once the temporaries
    // are made; they go to the call as they are.
    frame::ArgOffsets offsets{};
    std::array<std::uint16_t, frame::max_args> temp_strings;
    std::array<FarAddress, frame::max_args> back;  // where each STRING * n argument lies (set with copy_back)
    // Copies of far array elements, rare: room for them, filled as they come.
    union FarCopies {
        // The empty constructor leaves the array unbuilt, so a call without far copies pays
        // nothing for it. Only the first `copies` entries are constructed and may be read.
        FarCopies() {}
        Runtime::FarCopy at[frame::max_args];
    } far_copies;
    std::size_t temps = 0;
    std::size_t copies = 0;
    const std::size_t n = args.size() < frame::max_args ? args.size() : frame::max_args;
    // Runs on both the normal and the failing path. Releasing the strings comes before the stack
    // is popped back to its mark.
    auto cleanup = [&] {
        for (std::size_t i = 0; i < temps; ++i) ds.release_string(temp_strings[i]);
        ds.pop_to(mark);
    };
    try {
        for (std::size_t k = 0; k < n; ++k) {
            const Argument& a = args[k];
            std::uint16_t offset;
            if (a.by_value) {
                // The value itself takes the place of an offset, cut to 16 bits: -1 is passed as
                // FFFF hex.
                offset = static_cast<std::uint16_t>(a.value->whole(rt));
            } else if (a.constant_bytes != 0) {
                // Here every constant is written afresh, whether or not the
                // routine may write it: the same bytes the fixed plan leaves.
                rt.write_constants(a.constant_at, a.constant_bytes);
                offset = a.constant_at;
            } else if (a.direct != nullptr) {
                Runtime::FarCopy copy;
                offset = rt.by_reference(*a.direct, copy);
                // A zero byte count means the argument was reached without a copy, so nothing has
                // to be brought back after the call.
                if (copy.bytes != 0) std::construct_at(&far_copies.at[copies++], copy);
            } else {
                offset = rt.store_temporary(a.temp_type, *a.value);
                if (a.temp_type == Type::string) temp_strings[temps++] = offset;
            }
            offsets[k] = offset;
            // Located before the call, so the result returns to the element chosen now even if the
            // routine changes a variable used in its subscript.
            if (a.copy_back != nullptr) back[k] = a.copy_back->far_address(rt);
        }
        rt.caller->call_with_offsets(*routine, offsets, args.size());
        // Results are copied back only after a call that returned; an error skips this and goes
        // straight to cleanup.
        for (std::size_t i = 0; i < copies; ++i) rt.copy_back(far_copies.at[i]);
        for (std::size_t k = 0; k < n; ++k)
            if (args[k].copy_back != nullptr) copy_back(rt, *args[k].copy_back, back[k], offsets[k]);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

namespace {
constexpr std::uint16_t zone_width = 14;
}  // namespace

// Gives the text PRINT shows for one value. A number gets one trailing space, a string is left as
// it is.
std::string value_text(Runtime& rt, Node& e) {
    if (e.type == Type::string) return e.str(rt);
    const double v = is_whole(e.type) ? e.whole(rt) : e.real(rt);
    return format_number(v, e.type) + " ";
}

void Print::exec(Runtime& rt) {
    if (file) {
        print_to_file(rt, *this);
        return;
    }
    if (items_kind == Items::unknown) {
        // Starts from quiet and is withdrawn by the first item that is not. The answer is kept in
        // the node, so later runs skip the scan.
        items_kind = Items::quiet;
        for (const auto& item : items)
            if (item.expr && !item.expr->quiet()) items_kind = Items::general;
    }
    // With quiet items nothing but this statement can move the cursor until
    // it ends, so the cursor is fetched once and handed back once (also when
    // an item fails part way, so what was printed keeps its cursor).
    Console& out = rt.console;
    const bool once = items_kind == Items::quiet;
    auto begin = [&] {
        if (!once) out.begin_output();
    };
    auto end = [&] {
        if (!once) out.end_output();
    };
    if (once) out.begin_output();
    try {
        for (auto& item : items) {
            switch (item.kind) {
            case PrintItem::value: {
                std::string keep;
                const std::string_view text = item.expr->type == Type::string
                                                  ? item.expr->view(rt, keep)
                                                  : (keep = value_text(rt, *item.expr));
                // Output opens only when the text is ready, as evaluating a general item may
                // itself print. At width 80, a five-character number at column 76 reaches 81 and
                // stays, while at column 77 it wraps. At column 1 it never wraps, since a new line
                // would gain no room.
                begin();
                // A number that does not fit on the rest of the line starts the next one.
                if (item.expr->type != Type::string && out.column() > 1 &&
                    out.column() + text.size() > out.width() + 1u)
                    out.newline();
                out.put(text);
                end();
                break;
            }
            case PrintItem::comma: {
                begin();
                // Zones start at columns 1, 15, 29 and so on. Column 14 gives (13 / 14 + 1) * 14 +
                // 1 = 15, and column 15 gives 29.
                const std::uint16_t next_zone =
                    static_cast<std::uint16_t>(((out.column() - 1) / zone_width + 1) * zone_width + 1);
                // A zone must fit whole. At width 80 the zone at 57 ends in time (71), but the one
                // at 71 would need 85 against 81, so the comma starts a new line.
                if (static_cast<unsigned>(next_zone + zone_width) > out.width() + 1u)
                    out.newline();
                else
                    out.put(std::string(static_cast<std::size_t>(next_zone - out.column()), ' '));
                end();
                break;
            }
            case PrintItem::tab: {
                std::int32_t n = item.expr->whole(rt);
                if (n < 1) n = 1;
                // Columns past the width wrap around: TAB(85) at width 80 becomes 84 % 80 + 1 = 5.
                if (n > out.width()) n = (n - 1) % out.width() + 1;
                begin();
                // A column already passed is reached on the next line; the padding below then
                // counts from that line's start.
                if (n < out.column()) out.newline();
                out.put(std::string(static_cast<std::size_t>(n - out.column()), ' '));
                end();
                break;
            }
            case PrintItem::spc: {
                std::int32_t n = item.expr->whole(rt);
                if (n < 0) n = 0;
                // Whole lines are dropped from the count: SPC(85) at width 80 prints 5 blanks.
                n %= out.width();
                begin();
                out.put(std::string(static_cast<std::size_t>(n), ' '));
                end();
                break;
            }
            // Prints nothing, so the next item follows directly at the cursor.
            case PrintItem::semicolon:
                break;
            }
        }
        if (newline) {
            begin();
            out.newline();
            end();
        }
    } catch (...) {
        if (once) out.end_output();
        throw;
    }
    if (once) out.end_output();
}

void PrintUsing::exec(Runtime& rt) {
    const std::string f = format->str(rt);
    // The values are all evaluated before any output, so an error in one of them leaves nothing
    // half printed, and a value that prints does so ahead of this line.
    std::vector<UsingValue> items;
    for (const auto& v : values) {
        UsingValue u;
        u.is_string = v->type == Type::string;
        if (u.is_string)
            u.text = v->str(rt);
        else
            u.number = is_whole(v->type) ? v->whole(rt) : v->real(rt);
        items.push_back(std::move(u));
    }
    if (file) {
        BasicFile& to = file_for(rt, *file);
        file_write_text(rt, to, format_using(f, items) + (newline ? "\r\n" : ""));
        return;
    }
    Console& out = rt.console;
    out.begin_output();
    out.put(format_using(f, items));
    if (newline) out.newline();
    out.end_output();
}

// Builds the comma-separated form in which strings stand in quotes and numbers carry no padding:
// 5, "A" and -2 become 5,"A",-2.
std::string write_text(Runtime& rt, const std::vector<NodePtr>& values) {
    std::string line;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) line += ',';
        Node& v = *values[k];
        if (v.type == Type::string) {
            line += '"' + v.str(rt) + '"';
        } else {
            const std::string n = format_number(is_whole(v.type) ? v.whole(rt) : v.real(rt), v.type);
            // A number may begin with a blank in the sign's place, which is dropped here; a minus
            // sign stays.
            line += n[0] == ' ' ? n.substr(1) : n;
        }
    }
    return line;
}

void Write::exec(Runtime& rt) {
    const std::string line = write_text(rt, values);
    if (file) {
        file_write_text(rt, file_for(rt, *file), line + "\r\n");
        return;
    }
    Console& out = rt.console;
    out.begin_output();
    out.put(line);
    out.newline();
    out.end_output();
}

void Erase::exec(Runtime& rt) {
    // A dynamic array gives up its storage and can be dimensioned again, while a static one keeps
    // it and only has its elements cleared.
    for (const auto& [ref, is_static] : arrays) {
        ArrayDesc& a = ref.get(rt);
        if (!is_static) {
            free_array(rt, a);
            continue;
        }
        // Each string element is a 4-byte descriptor, so element 2 lies at data + 8. The elements
        // are emptied through the string store, which a plain zero fill would bypass.
        if (a.type == Type::string)
            for (std::uint32_t i = 0; i < a.elements(); ++i)
                rt.store_string(static_cast<std::uint16_t>(a.data + 4 * i), "");
        else
            rt.ds->memory().fill(rt.segment, a.data, a.bytes(), 0);
    }
}

void DimArray::exec(Runtime& rt) {
    ArrayDesc& a = array.get(rt);
    // REDIM frees the old array first, so the duplicate check below stops only a plain DIM of an
    // array that is still allocated.
    if (redim) free_array(rt, a);
    if (a.allocated) fail(Error::duplicate_definition);
    ArrayDesc shape;
    set_element(shape, array);
    shape.dims = static_cast<std::uint8_t>(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d) {
        // A dimension given without a lower bound starts at base.
        const std::int32_t lo = bounds[d].first ? bounds[d].first->whole(rt) : base;
        shape.lower[d] = lo;
        shape.count[d] = dimension_count(lo, bounds[d].second->whole(rt));
    }
    allocate_array(rt, shape);
    // The descriptor is replaced only after the allocation has succeeded, so a bad bound or lack
    // of memory does not leave a half-filled shape in it.
    a = shape;
}

namespace {

std::string read_line(Runtime& rt) {
    Console& c = rt.console;
    std::string line;
    while (true) {
        const std::string key = c.wait_key();
        // Only one-character keys count; longer key strings are ignored.
        if (key.size() != 1) continue;
        const char ch = key[0];
        if (ch == '\r') break;
        if (ch == '\b') {
            if (line.empty()) continue;
            line.pop_back();
            c.begin_output();
            std::uint16_t col = c.column();
            if (col > 1) {
                // Steps back, overwrites the character with a blank, then steps back again, so the
                // next key lands in the freed column.
                c.locate(c.row(), static_cast<std::uint16_t>(col - 1));
                c.print(" ");
                c.locate(c.row(), static_cast<std::uint16_t>(col - 1));
            }
            continue;
        }
        // Control characters are dropped, and once the line holds 255 characters further ones are
        // neither stored nor shown.
        if (static_cast<unsigned char>(ch) < 32 || line.size() >= 255) continue;
        line += ch;
        c.print(std::string(1, ch));
    }
    c.begin_output();
    c.newline();
    c.end_output();
    return line;
}

// Splits an INPUT line into fields at commas, honouring quotes.
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string cur;
    bool quoted = false;
    bool was_quoted = false;
    for (const char ch : line) {
        if (ch == '"') {
            // The quotes themselves are not kept: "A,B",2 gives the two fields A,B and 2.
            quoted = !quoted;
            was_quoted = true;
        } else if (ch == ',' && !quoted) {
            fields.push_back(cur);
            cur.clear();
            was_quoted = false;
        } else {
            cur += ch;
        }
    }
    (void)was_quoted;
    // The last field has no comma after it and is added here. An empty line therefore gives one
    // empty field, and a trailing comma adds an empty one.
    fields.push_back(cur);
    return fields;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool is_number_text(const std::string& s) {
    // Empty text passes, so pressing ENTER alone is an acceptable reply for a number.
    if (s.empty()) return true;
    if (s[0] == '&') return s.size() > 1;  // &H and &O numbers, as VAL reads them
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) != 0 || s[i] == '.')) {
        digits = true;
        ++i;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) != 0) ++i;
    }
    if (i < s.size() && std::string_view("%&!#").find(s[i]) != std::string_view::npos) ++i;
    // The whole text must be used up. -1.5E+3# passes through sign, digits, exponent and suffix to
    // its end; 12A stops at the A and is refused.
    return digits && i == s.size();
}

}  // namespace

// The common last step of READ and INPUT. Callers check numeric text beforehand, as nothing here
// rejects a malformed number.
void store_value(Runtime& rt, LValue& target, const std::string& text) {
    switch (target.type) {
    case Type::integer:
    case Type::long_:
        // The text is parsed as a real even for whole targets, so the conversion to INTEGER or
        // LONG happens in the store.
        rt.store_whole_from_real(target.far_address(rt), target.type, parse_val(text));
        break;
    case Type::single:
    case Type::double_:
        rt.store_real(target.far_address(rt), target.type, parse_val(text));
        break;
    case Type::string:
        target.store_text(rt, text);
        break;
    case Type::record:
        fail(Error::type_mismatch);
    }
}

void Read::exec(Runtime& rt) {
    const auto& data = rt.program->data;
    for (const auto& target : targets) {
        if (rt.data_pos >= data.size()) fail(Error::out_of_data);
        // The cursor moves before the type check, so an item that fails with a syntax error counts
        // as read. Targets filled earlier in the same READ keep their values.
        const Program::DataItem& item = data[rt.data_pos++];
        // A quoted item never suits a numeric target, even if it holds only digits.
        if (target->type != Type::string && (item.quoted || !is_number_text(item.text)))
            fail(Error::syntax_error);
        store_value(rt, *target, item.text);
    }
}

void OnError::exec(Runtime& rt) {
    if (!off) {
        rt.error_handler = target;
        return;
    }
    rt.error_handler = Runtime::no_handler;
    // Turning handling off inside a handler raises the current error again. The handler is cleared
    // first, so the error does not come back to it.
    if (rt.handling_error) fail_number(rt.err);
}

void Resume::exec(Runtime& rt) {
    if (!rt.handling_error) fail(Error::resume_without_error);
    // Clearing the flag ends the handling, after which a second RESUME without a new error fails.
    rt.handling_error = false;
    rt.err = 0;
    switch (where) {
    case again:
        rt.pc = rt.resume_at;
        break;
    case next:
        // resume_at is the failed statement's index, so adding one skips it, while the case above
        // runs it again.
        rt.pc = rt.resume_at + 1;
        break;
    case label:
        rt.pc = target;
        break;
    }
}

void RaiseError::exec(Runtime& rt) {
    const std::int32_t n = code->whole(rt);
    if (n < 1 || n > 255) fail(Error::illegal_function_call);
    fail_number(n);
}

void Restore::exec(Runtime& rt) {
    if (!to_label) {
        rt.data_pos = 0;
        return;
    }
    const auto& marks = rt.program->data_marks;
    // The marks are searched as sorted by statement, for the first at or after the label. With
    // marks (10, 0) and (40, 3), a label at 30 sets the cursor to 3. A label past the last mark
    // sets it to the end, where the next READ is out of data.
    auto m = std::lower_bound(
        marks.begin(), marks.end(), target,
        [](const std::pair<std::size_t, std::size_t>& mark, std::size_t at) { return mark.first < at; });
    rt.data_pos = m == marks.end() ? rt.program->data.size() : m->second;
}

void DefSeg::exec(Runtime& rt) {
    // DEF SEG alone returns to the program's own data segment. A given value is cut to 16 bits, so
    // -18432 selects B800 hex.
    rt.def_seg = segment ? static_cast<std::uint16_t>(segment->whole(rt)) : rt.segment;
}

void Swap::exec(Runtime& rt) {
    if (a->type == Type::string) {
        // Texts are reassigned so each block keeps its own descriptor as owner.
        const std::string x = a->str(rt);
        // Both texts are copied out before either is stored; otherwise the first store would
        // overwrite what the second needs.
        const std::string y = b->str(rt);
        a->store_text(rt, y);
        b->store_text(rt, x);
        return;
    }
    const FarAddress pa = a->far_address(rt);
    const FarAddress pb = b->far_address(rt);
    if (pa.segment == rt.segment && pb.segment == rt.segment)
        return rt.vars.swap_bytes(pa.offset, pb.offset, size_of(a->type));
    const host::SegmentView va = rt.view_of(pa.segment);
    const host::SegmentView vb = rt.view_of(pb.segment);
    // The size comes from a for both sides, so the two must be of the same type. Offsets wrap
    // within their 16-bit segment.
    for (std::uint16_t i = 0; i < size_of(a->type); ++i) {
        const auto oa = static_cast<std::uint16_t>(pa.offset + i);
        const auto ob = static_cast<std::uint16_t>(pb.offset + i);
        const std::uint8_t x = va.byte(oa);
        va.set_byte(oa, vb.byte(ob));
        vb.set_byte(ob, x);
    }
}

void MidAssign::exec(Runtime& rt) {
    if (located(*target) != nullptr) {
        mid_assign_fixed(rt, *this);
        return;
    }
    const std::uint16_t d = target->address(rt);
    const std::int32_t first = start->whole(rt);
    const std::int32_t most = count ? count->whole(rt) : 0x7FFF;
    const std::string with = text->str(rt);
    // Length and offset are read only after the operands are evaluated, since that may change or
    // move strings.
    const std::int32_t length = rt.ds->string_length(d);
    // The start must lie inside the existing text, so an empty target fails for any start.
    if (first < 1 || first > length || most < 0) fail(Error::illegal_function_call);
    // The text is overwritten in place and never changes length. For ABCDEF with start 5 and XYZ,
    // the least of 32767, 3 and 2 is 2, which gives ABCDXY.
    const std::int32_t n =
        std::min<std::int32_t>({most, static_cast<std::int32_t>(with.size()), length - first + 1});
    const std::uint16_t at = rt.ds->string_offset(d);
    for (std::int32_t i = 0; i < n; ++i)
        rt.machine->memory().write8(rt.segment, static_cast<std::uint16_t>(at + first - 1 + i),
                                    static_cast<std::uint8_t>(with[static_cast<std::size_t>(i)]));
}

void Input::exec(Runtime& rt) {
    if (file) {
        input_from_file(rt, *this);
        return;
    }
    Console& c = rt.console;
    if (line) {
        c.print(prompt);
        // LINE INPUT takes the reply whole, with its commas, quotes and blanks, into a single
        // target.
        store_value(rt, *targets[0], read_line(rt));
        return;
    }
    while (true) {
        c.print(prompt + (question ? "? " : ""));
        const auto fields = split_fields(read_line(rt));
        // The field count must match exactly, and every numeric field is checked before the first
        // store. A refused reply thus leaves all targets unchanged, and the prompt is shown again.
        bool ok = fields.size() == targets.size();
        for (std::size_t k = 0; ok && k < targets.size(); ++k)
            if (targets[k]->type != Type::string && !is_number_text(trim(fields[k]))) ok = false;
        if (ok) {
            for (std::size_t k = 0; k < targets.size(); ++k)
                store_value(rt, *targets[k], targets[k]->type == Type::string ? fields[k] : trim(fields[k]));
            return;
        }
        c.print("Redo from start");
        c.begin_output();
        c.newline();
        c.end_output();
    }
}

}  // namespace qbcall::host::basic
