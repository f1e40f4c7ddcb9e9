// The builder's statements: each kind the parser reads becomes its node
// here, with its jumps and fix-ups.
#include "host/basic/builder/build.hpp"
#include "host/basic/code/computed_field.hpp"
#include "host/basic/code/devices.hpp"
#include "host/basic/code/disk.hpp"
#include "host/basic/code/programs.hpp"
#include "host/basic/code/records.hpp"
#include "host/basic/code/trap_statements.hpp"

namespace qbcall::host::basic {

// ---- jumps

Builder::Patch Builder::jump(Pos pos) {
    // Returns the address of the new node's target for the caller to fill once the destination is
    // known. The pointer outlives later emits, so the node must stay where it is in memory.
    return &emit<Jump>(pos).target;
}

// Called after the last statement has been emitted. Labels are resolved first, so that
// specialise_jumps works on jumps whose targets are set.
void Builder::finish() {
    resolve_labels();
    specialise_jumps(*program_);
    lay_out_constants();
}

// For a destination that is already known, such as the start of a loop; jump is the form for one
// that is not.
void Builder::jump_to(std::size_t target, Pos pos) {
    emit<Jump>(pos).target = target;
}

// The flag when says which outcome of the condition takes the jump, so one node type serves both
// jumping on true and jumping on false. The returned patch must be filled by the caller.
Builder::Patch Builder::jump_if(NodePtr cond, bool when, Pos pos) {
    auto& test = emit<CondJump>(pos);
    test.cond = std::move(cond);
    test.when = when;
    return &test.target;
}

void Builder::jump_if_to(NodePtr cond, bool when, std::size_t target, Pos pos) {
    *jump_if(std::move(cond), when, pos) = target;
}

// Builds the same node as jump_if and passes its target on to the label machinery, so no patch is
// left for the caller.
void Builder::jump_if_to_label(NodePtr cond, bool when, std::string_view label, Pos label_pos, Pos pos) {
    jump_to_label(*jump_if(std::move(cond), when, pos), label, label_pos);
}

void Builder::goto_label(std::string_view label, Pos label_pos, Pos pos) {
    jump_to_label(emit<Jump>(pos).target, label, label_pos);
}

void Builder::gosub_label(std::string_view label, Pos label_pos, Pos pos) {
    jump_to_label(emit<Gosub>(pos).target, label, label_pos);
}

void Builder::return_(Pos pos) {
    emit<Return>(pos);
}

// Uses a node of its own, since a plain RETURN has no target field to fill.
void Builder::return_to_label(std::string_view label, Pos label_pos, Pos pos) {
    jump_to_label(emit<ReturnTo>(pos).target, label, label_pos);
}

void Builder::on_jump(NodePtr selector, bool gosub, const std::vector<Label>& labels, Pos pos) {
    auto& j = emit<OnJump>(pos);
    j.selector = std::move(selector);
    j.gosub = gosub;
    // The list gets its full size before any element is handed to jump_to_label. Growing it inside
    // the loop could move elements whose places had already been passed on. With three labels,
    // targets 0 to 2 match the labels in source order.
    j.targets.resize(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k)
        jump_to_label(j.targets[k], labels[k].name, labels[k].pos);
}

// No handler means that trapping is switched off: the node's off flag is set and its target is
// left alone.
void Builder::on_error(std::optional<Label> handler, Pos pos) {
    auto& s = emit<OnError>(pos);
    if (handler)
        jump_to_label(s.target, handler->name, handler->pos, true);
    else
        s.off = true;
}

void Builder::resume(ResumeTo to, std::optional<Label> label, Pos pos) {
    auto& s = emit<Resume>(pos);
    // For again the node keeps its default value of where. The label is dereferenced only in the
    // label case, so the caller must supply one with ResumeTo::label and may leave it empty
    // otherwise.
    switch (to) {
    case ResumeTo::again:
        break;
    case ResumeTo::next:
        s.where = Resume::next;
        break;
    case ResumeTo::label:
        s.where = Resume::label;
        jump_to_label(s.target, label->name, label->pos, true);
        break;
    }
}

void Builder::raise_error(NodePtr code, Pos pos) {
    emit<RaiseError>(pos).code = std::move(code);
}

void Builder::end(Pos pos) {
    emit<End>(pos);
}

void Builder::proc_exit(Pos pos) {
    emit<ProcExit>(pos);
}

// Starts a loop and returns its node, which the caller keeps for the rest of the loop:
// is_for_variable compares against it, for_next links back to it and for_exit gives the target to
// patch. The node owns the loop variable, the limit and the step.
ForStep* Builder::for_entry(LValuePtr var, NodePtr limit, NodePtr step, Pos pos) {
    auto& entry = emit<ForStep>(pos);
    entry.var = std::move(var);
    entry.limit = std::move(limit);
    entry.step = std::move(step);
    return &entry;
}

// Hands out the entry node's own target, to be filled when the place after the loop is known.
Builder::Patch Builder::for_exit(ForStep& loop) {
    return &loop.target;
}

bool Builder::is_for_variable(const ForStep& loop, const LValue& v) {
    return same_variable(v, *loop.var);
}

// An LValuePtr has a single owner, so using a variable a second time needs a clone of its node.
LValuePtr Builder::copy_of(const LValue& v) {
    return clone_lvalue(v);
}

// Closes the loop. head is a bare pointer to the entry node, from which variable, limit and step
// can be reached without copying them, so that node must live as long as this one. start is the
// statement index to go back to.
void Builder::for_next(ForStep& loop, std::size_t start, Pos pos) {
    auto& step = emit<ForNext>(pos);
    step.head = &loop;
    step.target = start;
}

// ---- statements

void Builder::command(CommandRun does, std::vector<NodePtr> args, Pos pos) {
    // The function to run is stored in the node beside its arguments, so simple statements need no
    // node type of their own.
    auto& s = emit<Command>(pos);
    s.run = does;
    s.args = std::move(args);
}

// Stands in for a file number, which lets printer output use the same statement nodes as output to
// files.
NodePtr Builder::printer_file() const {
    return std::make_unique<PrinterFile>();
}

void Builder::print(NodePtr file, std::vector<PrintItem> items, bool newline, Pos pos) {
    auto& p = emit<Print>(pos);
    p.file = std::move(file);
    p.items = std::move(items);
    p.newline = newline;
}

void Builder::print_using(NodePtr file, NodePtr format, std::vector<NodePtr> values, bool newline, Pos pos) {
    auto& p = emit<PrintUsing>(pos);
    p.file = std::move(file);
    p.format = std::move(format);
    p.values = std::move(values);
    p.newline = newline;
}

void Builder::write(NodePtr file, std::vector<NodePtr> values, Pos pos) {
    auto& w = emit<Write>(pos);
    w.file = std::move(file);
    w.values = std::move(values);
}

void Builder::input(NodePtr file, std::string prompt, bool question, bool line,
                    std::vector<LValuePtr> targets, Pos pos) {
    auto& s = emit<Input>(pos);
    s.file = std::move(file);
    s.prompt = std::move(prompt);
    s.question = question;
    s.line = line;
    s.targets = std::move(targets);
}

void Builder::def_seg(NodePtr segment, Pos pos) {
    emit<DefSeg>(pos).segment = std::move(segment);
}

// The types are compared before anything is emitted, so a mismatch leaves no half-filled statement
// behind. Errors are reported at the operand position at, while the statement itself carries pos.
void Builder::swap(LValuePtr a, LValuePtr b, Pos at, Pos pos) {
    if (a->type != b->type) throw SyntaxError(at, "Type mismatch");
    if (a->type == Type::record) {
        // Two records must also have the same shape, because they are exchanged as raw bytes with
        // one size for both.
        if (located(*a)->shape != located(*b)->shape) throw SyntaxError(at, "Type mismatch");
        auto& s = emit<SwapBytes>(pos);
        // The size has to be read before a is moved away in the next line.
        s.size = variable_size(*a);
        s.a = std::move(a);
        s.b = std::move(b);
        return;
    }
    auto& s = emit<Swap>(pos);
    s.a = std::move(a);
    s.b = std::move(b);
}

void Builder::mid_assign(LValuePtr target, NodePtr start, NodePtr count, NodePtr text, Pos pos) {
    auto& s = emit<MidAssign>(pos);
    s.target = std::move(target);
    s.start = std::move(start);
    s.count = std::move(count);
    s.text = std::move(text);
}

void Builder::data_place(Pos pos) {
    emit<DataPlace>(pos);
}

void Builder::read(std::vector<LValuePtr> targets, Pos pos) {
    emit<Read>(pos).targets = std::move(targets);
}

void Builder::restore(std::optional<Label> label, Pos pos) {
    auto& s = emit<Restore>(pos);
    // Without a label to_label stays unset, which is what separates a plain RESTORE from one whose
    // target happens to be the first statement.
    if (!label) return;
    s.to_label = true;
    jump_to_label(s.target, label->name, label->pos, true);
}

void Builder::dim_array(const ArrayRef& array, std::vector<std::pair<NodePtr, NodePtr>> bounds,
                        std::int32_t base, bool redim, Pos pos) {
    auto& s = emit<DimArray>(pos);
    s.array = array;
    s.bounds = std::move(bounds);
    s.base = base;
    s.redim = redim;
}

void Builder::erase(std::vector<std::pair<ArrayRef, bool>> arrays, Pos pos) {
    emit<Erase>(pos).arrays = std::move(arrays);
}

// ---- files

void Builder::open(NodePtr name, NodePtr mode_text, FileMode mode, NodePtr number, int access,
                   std::uint8_t share, NodePtr record_length, Pos pos) {
    auto& s = emit<OpenStmt>(pos);
    s.name = std::move(name);
    s.mode_text = std::move(mode_text);
    s.mode = mode;
    s.number = std::move(number);
    s.access = access;
    s.share = share;
    s.record_length = std::move(record_length);
}

void Builder::close(std::vector<NodePtr> numbers, Pos pos) {
    emit<CloseStmt>(pos).numbers = std::move(numbers);
}

void Builder::record_io(bool put, NodePtr number, NodePtr record, LValuePtr target, Pos pos) {
    auto& s = emit<RecordStmt>(pos);
    s.put = put;
    s.number = std::move(number);
    s.record = std::move(record);
    // The target may be null; then neither text nor size is set. Both are worked out here because
    // the pointer is moved into the node at the end.
    if (target) {
        // A variable-length string moves as its text, anything else as its bytes.
        s.text = target->type == Type::string && located(*target) == nullptr;
        if (!s.text) s.size = variable_size(*target);
    }
    s.target = std::move(target);
}

void Builder::seek(NodePtr number, NodePtr position, Pos pos) {
    auto& s = emit<SeekStmt>(pos);
    s.number = std::move(number);
    s.position = std::move(position);
}

void Builder::lock(NodePtr number, NodePtr first, NodePtr last, bool unlock, Pos pos) {
    auto& s = emit<LockStmt>(pos);
    s.number = std::move(number);
    s.first = std::move(first);
    s.last = std::move(last);
    s.unlock = unlock;
}

void Builder::name_file(NodePtr old_name, NodePtr new_name, Pos pos) {
    auto& s = emit<NameStmt>(pos);
    s.old_name = std::move(old_name);
    s.new_name = std::move(new_name);
}

void Builder::field(NodePtr number, std::vector<FieldItem> items, bool computed, std::uint16_t total,
                    std::uint16_t place, Pos pos) {
    FieldStmt* s = nullptr;
    // The two forms share the tail below through a FieldStmt pointer. With computed widths, place
    // is the block and total is not used; with fixed widths, place is the buffer and total its
    // size.
    if (computed) {
        auto& c = emit<ComputedField>(pos);
        // This takes just the width out of each item; the variable is left for the last loop to
        // move.
        for (auto& item : items) c.widths.push_back(std::move(item.width));
        c.block = place;
        s = &c;
    } else {
        s = &emit<FieldStmt>(pos);
        s->size = total;
        s->buffer = place;
    }
    s->number = std::move(number);
    for (auto& item : items) s->fields.push_back({item.fixed, std::move(item.variable)});
}

void Builder::justify(bool right, LValuePtr target, NodePtr value, Pos pos) {
    auto& s = emit<JustifyStmt>(pos);
    s.right = right;
    s.target = std::move(target);
    s.value = std::move(value);
}

// args must hold three entries: the interrupt number, the registers going in and the registers
// coming out.
void Builder::interrupt_call(bool extended, std::vector<CallArgument> args, Pos pos) {
    const std::uint16_t wanted = extended ? regtypex_size : regtype_size;
    auto registers = [&](CallArgument& a) {
        const Located* r = a.value ? located(*a.value) : nullptr;
        // A record larger than wanted is accepted, so an extended register record also serves the
        // plain call. Null arguments and anything that is not a record are refused here.
        if (r == nullptr || r->type != Type::record || r->size() < wanted)
            throw SyntaxError(pos, std::string("Parameter type mismatch: ") +
                                       (extended ? "RegTypeX" : "RegType") + " records expected");
        // The cast relies on located having succeeded, which shows that the node is a variable.
        // Ownership passes from the argument to the new pointer.
        return LValuePtr(static_cast<LValue*>(a.value.release()));
    };
    // Only the first argument needs this test, as the lambda checks the other two for null itself.
    if (!args[0].value) throw SyntaxError(pos, "Parameter type mismatch");
    auto& s = emit<InterruptCall>(pos);
    s.extended = extended;
    s.vector = to_whole(std::move(args[0].value), pos);
    s.inregs = registers(args[1]);
    s.outregs = registers(args[2]);
}

void Builder::printer_width(NodePtr device, NodePtr width, Pos pos) {
    auto& s = emit<PrinterWidth>(pos);
    s.device = std::move(device);
    s.width = std::move(width);
}

// ---- RUN and CHAIN

void Builder::run_again(std::optional<Label> label, NodePtr file, Pos pos) {
    auto& s = emit<RunStmt>(pos);
    // Label and file are independent here: without a label the target keeps its default, and the
    // file is stored as it was given.
    if (label) jump_to_label(s.target, label->name, label->pos, true);
    s.file = std::move(file);
}

void Builder::chain(NodePtr file, Pos pos) {
    emit<ChainStmt>(pos).file = std::move(file);
}

// ---- events

void Builder::on_timer(NodePtr seconds, Label handler, Pos pos) {
    // The interval is kept as an expression, so it is worked out when the statement runs and not
    // while compiling.
    auto& s = emit<OnTimer>(pos);
    s.seconds = std::move(seconds);
    jump_to_label(s.target, handler.name, handler.pos, true);
}

void Builder::timer_switch(TimerEvent::State state, Pos pos) {
    emit<TimerSwitch>(pos).state = state;
}

void Builder::on_key(NodePtr key, Label handler, Pos pos) {
    auto& s = emit<OnKey>(pos);
    s.key = std::move(key);
    jump_to_label(s.target, handler.name, handler.pos, true);
}

void Builder::key_switch(NodePtr key, KeyTrap::State state, Pos pos) {
    auto& s = emit<KeySwitch>(pos);
    s.key = std::move(key);
    s.state = state;
}

void Builder::key_line(KeyLineShow show, Pos pos) {
    // Any value other than on and off ends up as list.
    emit<KeyLine>(pos).what = show == KeyLineShow::on    ? KeyLine::What::on
                              : show == KeyLineShow::off ? KeyLine::What::off
                                                         : KeyLine::What::list;
}

void Builder::key_define(NodePtr key, NodePtr text, Pos pos) {
    auto& s = emit<KeyDefine>(pos);
    s.key = std::move(key);
    s.text = std::move(text);
}

void Builder::on_play(NodePtr notes, Label handler, Pos pos) {
    auto& s = emit<OnPlay>(pos);
    s.notes = std::move(notes);
    jump_to_label(s.target, handler.name, handler.pos, true);
}

void Builder::play_switch(KeyTrap::State state, Pos pos) {
    emit<PlaySwitch>(pos).state = state;
}

// ---- graphics: points and lines

void Builder::pset(bool preset, GraphicsPoint at, NodePtr colour, Pos pos) {
    auto& s = emit<PsetStatement>(pos);
    // PSET and PRESET share one node and differ in this flag.
    s.preset = preset;
    s.at = std::move(at);
    s.colour = std::move(colour);
}

void Builder::line(bool has_start, GraphicsPoint from, GraphicsPoint to, NodePtr colour,
                   LineStatement::Shape shape, NodePtr style, Pos pos) {
    auto& s = emit<LineStatement>(pos);
    // When has_start is false, from is still moved in, so code using the node must test the flag
    // before reading it.
    s.has_start = has_start;
    s.from = std::move(from);
    s.to = std::move(to);
    s.colour = std::move(colour);
    s.shape = shape;
    s.style = std::move(style);
}

}  // namespace qbcall::host::basic
