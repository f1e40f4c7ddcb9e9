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
#include "host/basic/build/scopes.hpp"
#include "host/basic/code/builtins.hpp"
#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

// One argument of a CALL or a FUNCTION call, as parsed: an expression, or an
// array passed whole as name().
struct CallArgument {
    NodePtr value;
    std::optional<ArrayRef> array;
};

class Builder {
public:
    Builder(Program& program, Scopes& scopes, const frame::Registry& registry);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // ---- code
    template <class S>
    S& emit(Pos pos) {
        auto s = std::make_unique<S>();
        s->pos = pos;
        S& made = *s;
        program_->code.push_back(std::move(s));
        return made;
    }
    std::size_t here() const { return program_->code.size(); }

    // ---- fix-ups
    // Targets that become the next statement's index when patch_here is called.
    using Targets = std::vector<std::size_t*>;
    void patch_here(const Targets& targets) const;
    // module_level: the label is the module's even inside a procedure (ON
    // ERROR GOTO, RESUME).
    void jump_to_label(std::size_t& target, std::string_view label, Pos pos, bool module_level = false);
    void place_label(std::string_view name, Pos pos);
    // Labels are local to the module's code and to each procedure.
    void begin_procedure_labels();
    void end_procedure_labels();
    void resolve_labels();

    // ---- expressions
    LValuePtr variable(const Place& place) const;
    static NodePtr constant(const Constant& c);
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

    // ---- statements
    void assign(LValuePtr target, NodePtr value, Pos pos);
    // CALL name: the program's own SUB or the library's routine.
    void call(std::string_view name, std::vector<CallArgument> args, Pos pos);

private:
    std::vector<Argument> call_arguments(const Procedure* proc, const frame::RoutineInfo* routine,
                                         std::vector<CallArgument> args, Pos pos);
    Argument make_argument(NodePtr value, std::optional<Type> wanted, Pos pos);
    NodePtr fold(NodePtr n);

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
};

}  // namespace qbcall::host::basic
