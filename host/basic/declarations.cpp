// The declaring statements: DIM, CONST, SUB and FUNCTION with their END,
// SHARED and STATIC. They decide where each name lives.
#include "host/basic/compiler.hpp"

namespace qbcall::host::basic {

// Each item is an array if a parenthesis follows its name, else a plain variable. A global array
// with constant bounds gets its shape now; any other array gets a DimArray that works out its
// bounds at run time.
void Compiler::dim_statement(bool) {
    const bool shared = accept_word("SHARED");
    if (shared && proc_ != nullptr) syntax_error(peek(), "DIM SHARED only at module level");
    do {
        const Token& name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        if (at_op("(")) {
            next();
            std::vector<std::pair<NodePtr, NodePtr>> bounds;
            do {
                auto upper = expression();
                NodePtr lower;
                // The first expression is taken for the upper bound until TO shows that it was the
                // lower one. A missing lower bound stays null and later stands for the OPTION BASE
                // value.
                if (accept_word("TO")) {
                    lower = std::move(upper);
                    upper = expression();
                }
                bounds.emplace_back(lower ? to_whole(std::move(lower), name.pos) : nullptr,
                                    to_whole(std::move(upper), name.pos));
            } while (accept_op(","));
            expect_op(")");
            Type type = name_type(name);
            if (auto as = as_type()) {
                // A suffix and an AS clause may both be given if they name the same type.
                if (name.suffix != 0 && *as != type) syntax_error(name, "Duplicate definition");
                type = *as;
                (proc_ != nullptr ? locals_ : globals_).declared_as[name.text] = type;
            }
            // Checked before the shape is filled, since its lower and count entries are indexed by
            // dimension.
            if (bounds.size() > ArrayDesc::max_dims) syntax_error(name, "Too many dimensions");
            const auto ref =
                declare_array(name.text, type, name.pos, shared, static_cast<int>(bounds.size()));
            // The "()" keeps an array apart from a plain variable of the same name and type.
            if (shared) shared_globals_.insert(key(name.text, type) + "()");
            // An array that isn't in global scope is made at run time even if its bounds are
            // constants.
            bool constant = ref.scope == Scope::global;
            for (auto& b : bounds)
                constant = constant && (!b.first || b.first->is_constant()) && b.second->is_constant();
            if (constant) {
                ArrayDesc shape;
                shape.type = type;
                shape.element_size = size_of(type);
                shape.dims = static_cast<std::uint8_t>(bounds.size());
                for (std::size_t d = 0; d < bounds.size(); ++d) {
                    // The cast is unchecked: it relies on to_whole turning a constant bound into a
                    // ConstWhole.
                    auto value = [](const NodePtr& n) { return static_cast<ConstWhole&>(*n).value; };
                    const std::int32_t lo = bounds[d].first ? value(bounds[d].first) : option_base_;
                    const std::int32_t hi = value(bounds[d].second);
                    if (hi < lo) syntax_error(name, "Subscript out of range");
                    shape.lower[d] = lo;
                    // Both ends count: 0 TO 5 has 6 elements and 3 TO 7 has 5. The test above
                    // keeps the count at 1 or more.
                    shape.count[d] = hi - lo + 1;
                }
                const std::uint64_t bytes = std::uint64_t{shape.elements()} * shape.element_size;
                // The sum runs over the fixed arrays declared so far, so an array can be small
                // enough by itself and still not fit below the strings. With 2-byte elements,
                // 20000 of them take 40000 bytes and fail the single-array limit of 28672.
                static_bytes_ += bytes;
                if (bytes > 0x7000 || global_top_ + static_bytes_ > layout_.strings_base)
                    syntax_error(name, "Out of memory");
                program_->static_arrays.emplace_back(ref.index, shape);
                static_dims_[ref.index] = shape.dims;
            } else {
                auto* s = emit<DimArray>(name.pos);
                s->array = ref;
                s->bounds = std::move(bounds);
                // The base is stored with the statement because OPTION BASE is known only to the
                // compiler.
                s->base = option_base_;
                // `bounds` has been moved from, so the number of dimensions is read from the
                // statement.
                if (ref.scope == Scope::global) static_dims_[ref.index] = s->bounds.size();
            }
        } else {
            Type type = name_type(name);
            if (auto as = as_type()) {
                if (name.suffix != 0 && *as != type) syntax_error(name, "Duplicate definition");
                type = *as;
                (proc_ != nullptr ? locals_ : globals_).declared_as[name.text] = type;
            }
            if (shared) shared_globals_.insert(key(name.text, type));
            (void)variable_of(name.text, type, name.pos);
        }
    } while (accept_op(","));
}

// The expression has to have been reduced to a single constant node by the time it is examined;
// anything else is refused. A suffix on the name converts the value first, and without one the
// constant takes the expression's own type.
void Compiler::const_statement() {
    do {
        const Token& name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        expect_op("=");
        auto value = expression();
        if (name.suffix != 0) value = convert(std::move(value), name_type(name), name.pos);
        Const c{value->type, 0, {}};
        if (auto* w = dynamic_cast<ConstWhole*>(value.get()))
            c.number = w->value;
        else if (auto* r = dynamic_cast<ConstReal*>(value.get()))
            c.number = r->value;
        else if (auto* s = dynamic_cast<ConstString*>(value.get()))
            c.text = s->value;
        else
            syntax_error(name, "Invalid constant");
        // emplace doesn't replace an entry, so a second CONST of the same name is caught here.
        if (!consts_.emplace(name.text, c).second) syntax_error(name, "Duplicate definition");
    } while (accept_op(","));
}

// Opens a procedure that procs_ must already hold: the parameter list is parsed again only to get
// past it. The module's labels and jumps are set aside until end_statement brings them back.
void Compiler::sub_statement(bool is_function) {
    const Token& name = next();
    if (proc_ != nullptr) syntax_error(name, "SUB or FUNCTION not allowed here");
    for (const auto& b : blocks_)
        if (b.kind != Block::proc) syntax_error(name, "SUB or FUNCTION not allowed in a control block");
    (void)param_list();
    const bool is_static = accept_word("STATIC");
    auto found = procs_.find(name.text);
    if (found == procs_.end()) syntax_error(name, "Syntax error");
    Procedure* proc = found->second;
    // Module-level code flows around the procedure's body.
    auto* skip = emit<Jump>(name.pos);
    // The jump is remembered by its index in the code, and its target is filled in when END SUB or
    // END FUNCTION is reached.
    proc_skip_jump_ = here() - 1;
    (void)skip;
    module_labels_ = std::move(labels_);
    module_jumps_ = std::move(pending_jumps_);
    module_on_ = std::move(pending_on_);
    // A moved-from container has no promised contents, so these are emptied explicitly. The
    // procedure then starts with no labels, and its names can't clash with the module's.
    labels_.clear();
    pending_jumps_.clear();
    pending_on_.clear();
    // The entry is taken after the jump has been emitted, so a call starts at the body and not at
    // the jump around it.
    proc->entry = here();
    proc_ = proc;
    proc_static_ = is_static;
    locals_ = Symbols{};
    shared_here_.clear();
    if (is_function) {
        bool global = false;
        // The slot is taken after locals_ has been reset, so it belongs to this procedure.
        // `global` is set by the call and tells whether the result has a fixed place.
        proc->result_offset = allocate_slot(proc->result_type, global);
        proc->result_static = global;
    }
    // The marker lets END SUB tell whether a block opened inside the body is still open.
    blocks_.push_back(Block(Block::proc, name.pos, nullptr));
}

// END by itself stops the program; with a word after it, it closes the innermost block or the
// procedure.
void Compiler::end_statement() {
    const Pos pos = peek().pos;
    if (at_statement_end()) {
        emit<End>(pos);
        return;
    }
    const Token& what = next();
    // Only the top of the stack can be closed, which enforces nesting. The jump still pending and
    // the exits collected inside the block are then aimed at the next instruction.
    auto close = [&](Block::Kind kind, const char* message) {
        if (blocks_.empty() || blocks_.back().kind != kind) syntax_error(what, message);
        auto b = std::move(blocks_.back());
        blocks_.pop_back();
        if (b.pending) b.pending->target = here();
        for (auto e : b.exits) static_cast<Jump*>(program_->code[e].get())->target = here();
    };
    if (what.kind == Tok::name && what.text == "IF") {
        close(Block::if_, "END IF without block IF");
    } else if (what.kind == Tok::name && what.text == "SELECT") {
        close(Block::select_, "END SELECT without SELECT CASE");
    } else if (what.kind == Tok::name && (what.text == "SUB" || what.text == "FUNCTION")) {
        if (proc_ == nullptr || proc_->is_function != (what.text == "FUNCTION"))
            syntax_error(what, "END " + what.text + " without " + what.text);
        // Something inside the procedure is still open, so the message names that block and not
        // the SUB.
        if (blocks_.empty() || blocks_.back().kind != Block::proc) syntax_error(what, open_block_message());
        blocks_.pop_back();
        emit<ProcExit>(pos);
        // Labels are resolved while the procedure's own tables are in place; once the module's are
        // back, its jumps would be looked up among the wrong names.
        resolve_labels();
        labels_ = std::move(module_labels_);
        pending_jumps_ = std::move(module_jumps_);
        pending_on_ = std::move(module_on_);
        // The jump around the body lands just after ProcExit, where module-level code goes on.
        static_cast<Jump*>(program_->code[proc_skip_jump_].get())->target = here();
        proc_ = nullptr;
        proc_static_ = false;
        locals_ = Symbols{};
    } else {
        syntax_error(what, "Expected: IF, SELECT, SUB or FUNCTION");
    }
}

// Looks at the innermost open block, so blocks_ must not be empty.
std::string Compiler::open_block_message() const {
    switch (blocks_.back().kind) {
    case Block::if_:
        return "Block IF without END IF";
    case Block::for_:
        return "FOR without NEXT";
    case Block::do_:
        return "DO without LOOP";
    case Block::while_:
        return "WHILE without WEND";
    case Block::select_:
        return "SELECT without END SELECT";
    case Block::proc:
        return proc_ != nullptr && proc_->is_function ? "FUNCTION without END FUNCTION"
                                                      : "SUB without END SUB";
    }
    return "Syntax error";
}

// The type comes from an AS clause if there is one, then from the module's own AS declaration if
// the name has no suffix, and otherwise from the name itself.
void Compiler::shared_statement() {
    if (proc_ == nullptr) syntax_error(peek(), "SHARED only in a SUB or FUNCTION");
    do {
        const Token& name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        bool array = false;
        if (accept_op("(")) {
            expect_op(")");
            array = true;
        }
        Type type = name_type(name);
        if (auto as = as_type()) {
            type = *as;
            locals_.declared_as[name.text] = type;
        } else if (auto d = globals_.declared_as.find(name.text);
                   d != globals_.declared_as.end() && name.suffix == 0) {
            type = d->second;
            // The module's type is copied to the procedure's declarations, so the name means the
            // same type in both.
            locals_.declared_as[name.text] = type;
        }
        // Holds for this procedure only: sub_statement empties the set for the next one.
        shared_here_.insert(key(name.text, type) + (array ? "()" : ""));
    } while (accept_op(","));
}

void Compiler::static_statement() {
    if (proc_ == nullptr) syntax_error(peek(), "STATIC only in a SUB or FUNCTION");
    do {
        const Token& name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        Type type = name_type(name);
        bool array = false;
        if (accept_op("(")) {
            expect_op(")");
            array = true;
        }
        if (auto as = as_type()) {
            type = *as;
            locals_.declared_as[name.text] = type;
        }
        // The flag is on just while this item gets its storage, then goes back, so other variables
        // of a procedure not marked STATIC are unaffected.
        const bool saved = proc_static_;
        proc_static_ = true;
        if (array) {
            (void)declare_array(name.text, type, name.pos, false, 1);
        } else {
            bool g = true;
            const std::uint16_t at = allocate_slot(type, g);
            // The name is entered in locals_, so it is known only inside this procedure, but its
            // slot is marked global and keeps its value between calls.
            locals_.slots[key(name.text, type)] = {Scope::global, at};
        }
        proc_static_ = saved;
    } while (accept_op(","));
}

}  // namespace qbcall::host::basic
