// The code builder: typed nodes and the flat statement list.
//
// The parser hands the builder what it has read; the builder types every
// expression, inserts the conversions, folds constant subexpressions, and
// appends statements to the program. Jumps whose target is not known yet are
// fix-ups: the address of the statement's target field, patched when the
// place is reached (the end of a block) or when the labels of a scope are
// resolved (GOTO, GOSUB, ON ... GOTO, IF ... THEN line).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/registry.hpp"
#include "host/basic/builder/scopes.hpp"
#include "host/basic/code/builtins.hpp"
#include "host/basic/code/commands.hpp"
#include "host/basic/code/device_statements.hpp"
#include "host/basic/code/drawing.hpp"
#include "host/basic/code/graphics_statements.hpp"
#include "host/basic/code/parts.hpp"
#include "host/basic/run/events.hpp"
#include "host/basic/run/files.hpp"

namespace qbcall::host::basic {

// One argument of a CALL or a FUNCTION call, as parsed: an expression, or an
// array passed whole as name().
struct CallArgument {
    NodePtr value;
    std::optional<ArrayRef> array;
};

struct ForStep;   // a FOR loop's entry, which its NEXT goes back to
struct Argument;  // of a call, as the code holds it

class Builder {
public:
    Builder(Program& program, Scopes& scopes, const frame::Registry& registry);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    std::size_t here() const { return program_->code.size(); }

    // ---- jumps and fix-ups
    // A jump whose target is not known yet: its target field, set when the
    // place is reached (patch_here) or known (patch_to).
    using Patch = std::size_t*;
    using Targets = std::vector<Patch>;
    Patch jump(Pos pos);
    void jump_to(std::size_t target, Pos pos);
    // A test of a condition (made by condition()): jumps when it is `when`.
    Patch jump_if(NodePtr cond, bool when, Pos pos);
    void jump_if_to(NodePtr cond, bool when, std::size_t target, Pos pos);
    void jump_if_to_label(NodePtr cond, bool when, std::string_view label, Pos label_pos, Pos pos);
    void patch_here(Patch p) const { *p = here(); }
    static void patch_to(Patch p, std::size_t target) { *p = target; }
    void patch_here(const Targets& targets) const;
    // module_level: the label is the module's even inside a procedure (ON
    // ERROR GOTO, RESUME).
    void jump_to_label(std::size_t& target, std::string_view label, Pos pos, bool module_level = false);
    void place_label(std::string_view name, Pos pos);
    // Labels are local to the module's code and to each procedure.
    void begin_procedure_labels();
    void end_procedure_labels();
    void resolve_labels();
    // After the last statement: the labels resolved, then the tests of
    // comparisons made the jumps that compare (compare_jumps.cpp).
    void finish();

    // ---- expressions
    LValuePtr variable(const Place& place) const;
    static NodePtr constant(const Constant& c);
    static NodePtr number(Type t, double value);  // a number as the source writes it
    static NodePtr text(std::string value);       // a string constant
    // (expression): a variable in parentheses is a value, passed by copy.
    static NodePtr parenthesised(NodePtr inner);
    // What a constant expression is, for CONST; nothing for another.
    static std::optional<Constant> constant_value(const Node& n);
    // An element of an array: the subscripts made whole, a record's or a
    // STRING * n's piece located in its bytes.
    LValuePtr element(Type t, const ArrayRef& array, std::vector<NodePtr> indices, Pos pos);
    // The element `name` of a record ("Type mismatch" for another value).
    static LValuePtr record_field(LValuePtr record, std::string_view name, Pos pos);
    // Whether a value lies as bytes of a record or a STRING * n (not a
    // variable-length string, not a number variable of its own).
    static bool is_fixed_bytes(Node& n);
    // A descriptor with the element size and type of `array`, no dimensions yet.
    static ArrayDesc array_shape(const ArrayRef& array);

    NodePtr convert(NodePtr n, Type to, Pos pos);
    NodePtr to_whole(NodePtr n, Pos pos);   // INTEGER or LONG as it fits
    NodePtr condition(NodePtr n, Pos pos);  // whole, nonzero is true
    NodePtr binary(Op op, NodePtr a, NodePtr b, Pos pos);
    NodePtr unary(Op op, NodePtr a, Pos pos);
    // A built-in function applied to its arguments (null where one was left
    // out), checked and converted by the rule's argument forms.
    NodePtr builtin(const BuiltinRule& rule, std::vector<NodePtr> args, std::optional<ArrayRef> array,
                    Pos pos);
    NodePtr function_call(const Procedure& proc, std::vector<CallArgument> args, Pos pos);

    // ---- statements (build/statements.cpp): one for each kind the parser reads
    void assign(LValuePtr target, NodePtr value, Pos pos);
    // CALL name: the program's own SUB or the library's routine.
    void call(std::string_view name, std::vector<CallArgument> args, Pos pos);
    void command(CommandRun does, std::vector<NodePtr> args, Pos pos);
    void goto_label(std::string_view label, Pos label_pos, Pos pos);
    void gosub_label(std::string_view label, Pos label_pos, Pos pos);
    void return_(Pos pos);
    void return_to_label(std::string_view label, Pos label_pos, Pos pos);
    struct Label {
        std::string_view name;
        Pos pos;
    };
    void on_jump(NodePtr selector, bool gosub, const std::vector<Label>& labels, Pos pos);
    void on_error(std::optional<Label> handler, Pos pos);  // none: ON ERROR GOTO 0
    void resume(ResumeTo to, std::optional<Label> label, Pos pos);
    void raise_error(NodePtr code, Pos pos);
    void end(Pos pos);
    void proc_exit(Pos pos);
    // FOR: the entry holds the variable, limit and step; its target is
    // patched past the loop's NEXT.
    ForStep* for_entry(LValuePtr var, NodePtr limit, NodePtr step, Pos pos);
    static Patch for_exit(ForStep& loop);
    static bool is_for_variable(const ForStep& loop, const LValue& v);
    // Another node for the same variable or element (a SELECT's value, a FOR counter).
    static LValuePtr copy_of(const LValue& v);
    void for_next(ForStep& loop, std::size_t start, Pos pos);
    NodePtr printer_file() const;  // LPRINT's file number
    void print(NodePtr file, std::vector<PrintItem> items, bool newline, Pos pos);
    void print_using(NodePtr file, NodePtr format, std::vector<NodePtr> values, bool newline, Pos pos);
    void write(NodePtr file, std::vector<NodePtr> values, Pos pos);
    void input(NodePtr file, std::string prompt, bool question, bool line, std::vector<LValuePtr> targets,
               Pos pos);
    void def_seg(NodePtr segment, Pos pos);  // null: back to the data segment
    void swap(LValuePtr a, LValuePtr b, Pos at, Pos pos);
    void mid_assign(LValuePtr target, NodePtr start, NodePtr count, NodePtr text, Pos pos);
    void data_place(Pos pos);
    void read(std::vector<LValuePtr> targets, Pos pos);
    void restore(std::optional<Label> label, Pos pos);
    void dim_array(const ArrayRef& array, std::vector<std::pair<NodePtr, NodePtr>> bounds, std::int32_t base,
                   bool redim, Pos pos);
    void erase(std::vector<std::pair<ArrayRef, bool>> arrays, Pos pos);
    // The statements on files.
    void open(NodePtr name, NodePtr mode_text, FileMode mode, NodePtr number, int access, std::uint8_t share,
              NodePtr record_length, Pos pos);
    void close(std::vector<NodePtr> numbers, Pos pos);
    void record_io(bool put, NodePtr number, NodePtr record, LValuePtr target, Pos pos);
    void seek(NodePtr number, NodePtr position, Pos pos);
    // LOCK and UNLOCK: the file, and the first and last record or byte (null
    // where not given: the whole file, or from the first).
    void lock(NodePtr number, NodePtr first, NodePtr last, bool unlock, Pos pos);
    void name_file(NodePtr old_name, NodePtr new_name, Pos pos);
    struct FieldItem {
        NodePtr width;        // whole
        std::uint16_t fixed;  // the width when it is a constant, else 0
        LValuePtr variable;   // a variable-length string
    };
    // FIELD: a buffer of `total` bytes at `buffer`, or with a computed
    // width the block's two words at `block`.
    void field(NodePtr number, std::vector<FieldItem> items, bool computed, std::uint16_t total,
               std::uint16_t place, Pos pos);
    void justify(bool right, LValuePtr target, NodePtr value, Pos pos);
    // Figures and pictures (builder/drawing.cpp).
    void circle(GraphicsPoint centre, NodePtr radius, NodePtr colour, NodePtr start, NodePtr end,
                NodePtr aspect, Pos pos);
    void paint(GraphicsPoint seed, NodePtr fill, NodePtr border, NodePtr background, Pos pos);
    void picture_get(GraphicsPoint from, GraphicsPoint to, PictureArray target, Pos pos);
    void picture_put(GraphicsPoint at, PictureArray source, PutAction action, Pos pos);
    // CALL INTERRUPT(X) vector, inregs, outregs: the two records checked here.
    void interrupt_call(bool extended, std::vector<CallArgument> args, Pos pos);
    void printer_width(NodePtr device, NodePtr width, Pos pos);
    // RUN, CHAIN.
    void run_again(std::optional<Label> label, NodePtr file, Pos pos);
    void chain(NodePtr file, Pos pos);
    // Events.
    void on_timer(NodePtr seconds, Label handler, Pos pos);
    void timer_switch(TimerEvent::State state, Pos pos);
    void on_key(NodePtr key, Label handler, Pos pos);
    void key_switch(NodePtr key, KeyTrap::State state, Pos pos);
    void key_line(KeyLineShow show, Pos pos);
    void key_define(NodePtr key, NodePtr text, Pos pos);
    void on_play(NodePtr notes, Label handler, Pos pos);
    void play_switch(KeyTrap::State state, Pos pos);
    // graphics: points and lines
    void pset(bool preset, GraphicsPoint at, NodePtr colour, Pos pos);
    void line(bool has_start, GraphicsPoint from, GraphicsPoint to, NodePtr colour,
              LineStatement::Shape shape, NodePtr style, Pos pos);
    // ---- what a program reaches outside itself (outside.cpp)
    void shell(NodePtr command, Pos pos);  // command null: the prompt
    void on_com(NodePtr port, Label handler, Pos pos);
    void com_switch(NodePtr port, KeyTrap::State state, Pos pos);
    void trace(bool on, Pos pos);
    void on_quiet_event(QuietEvent event, NodePtr button, Label handler, Pos pos);
    void quiet_event_switch(QuietEvent event, NodePtr button, Pos pos);
    void file_width(NodePtr number, NodePtr width, Pos pos);
    void ioctl(NodePtr number, NodePtr text, Pos pos);

private:
    // Appends a statement of kind S (instantiated where the kinds are known).
    template <class S>
    S& emit(Pos pos) {
        auto s = std::make_unique<S>();
        s->pos = pos;
        S& made = *s;
        program_->code.push_back(std::move(s));
        return made;
    }
    std::vector<Argument> call_arguments(const Procedure* proc, const frame::RoutineInfo* routine,
                                         std::vector<CallArgument> args, Pos pos);
    Argument make_argument(NodePtr value, std::optional<Type> wanted, Pos pos);
    // The constant arguments of a library CALL get places in the constant
    // area, laid out after the last statement (lay_out_constants).
    void constant_arguments(std::vector<Argument>& args, const frame::RoutineInfo& routine, Pos pos);
    void lay_out_constants();
    NodePtr fold(NodePtr n, bool operands);

    struct Fixup {
        std::size_t* target;
        std::string label;
        Pos pos;
    };
    struct LabelScope {
        std::map<std::string, std::size_t, std::less<>> labels;
        std::vector<Fixup> fixups;
    };
    struct Folder;

    Program* program_;
    Scopes* scopes_;
    const frame::Registry* registry_;
    LabelScope labels_;
    LabelScope module_labels_;  // set aside while a procedure is compiled
    bool in_procedure_ = false;
    std::unique_ptr<Folder> folder_;
    struct CallConstant {
        Argument* arg;      // in its CallLibrary, which the program's code owns
        std::string bytes;  // a number's bytes, or a string's text
        bool string;
        Pos pos;
    };
    std::vector<CallConstant> call_constants_;
};

}  // namespace qbcall::host::basic
