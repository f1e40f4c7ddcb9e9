// The declaring statements: DIM, CONST, DEFtype, DECLARE, SUB and FUNCTION,
// SHARED, STATIC and OPTION BASE. They decide where each name lives.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// as-type := AS (INTEGER | LONG | SINGLE | DOUBLE | STRING ['*' length] | ANY | type-name)
std::optional<Type> Parser::as_type(Shape* shape) {
    // Without AS nothing is consumed, and the empty result tells the caller to keep the type the
    // name itself gives.
    if (!accept_word("AS")) return std::nullopt;
    const Token t = next();
    // A type word carrying a suffix, such as INTEGER%, matches nothing below and ends in the error
    // at the bottom.
    if (t.kind == Tok::name && t.suffix == 0) {
        if (t.text == "INTEGER") return Type::integer;
        if (t.text == "LONG") return Type::long_;
        if (t.text == "SINGLE") return Type::single;
        if (t.text == "DOUBLE") return Type::double_;
        if (t.text == "STRING") {
            if (accept_op("*")) {
                // A null shape means the caller has nowhere to keep a length or a record, so
                // STRING * n and TYPE names are refused for it.
                if (shape == nullptr) syntax_error(t, "STRING * n is not allowed here: use AS STRING");
                shape->length = fixed_length();
            }
            return Type::string;
        }
        // ANY gives the same empty result as a missing AS; a caller that must tell the two apart
        // has to look at the tokens before calling.
        if (t.text == "ANY") return std::nullopt;
        // A record that is known but has no fields yet is one whose block is not finished.
        if (const RecordType* r = find_record(t.text)) {
            if (shape == nullptr) syntax_error(t, "A TYPE is not allowed here");
            // Only parameters, read by the prescan, may name a TYPE whose
            // block the text has not reached yet.
            if (r->fields().empty() && !prescanning_) {
                const bool inside = r->pos.file == t.pos.file && r->pos.line < t.pos.line;
                if (inside) syntax_error(t, "TYPE " + std::string(t.text) + " cannot hold itself");
                syntax_error(t, "TYPE " + std::string(t.text) + " is used before its TYPE block " +
                                    type_block_place(*r, t.pos) + ": move the block above its first use");
            }
            shape->record = r;
            return Type::record;
        }
        // A parameter may name a TYPE whose block comes later in the text:
        // still an error, but the prescan reads on to say where that block is.
        if (prescanning_ && shape != nullptr) {
            // The first such parameter is kept and later ones do not replace it. On this path
            // shape->record is not set, although the result is Type::record.
            if (!type_before_block_) type_before_block_ = t;
            return Type::record;
        }
    }
    syntax_error(t, "Expected: INTEGER, LONG, SINGLE, DOUBLE, STRING or a TYPE name");
}

// params := '(' [param {',' param}] ')'
// param := [BYVAL] name ['(' ')'] [as-type]
std::vector<Procedure::Param> Parser::param_list() {
    // A missing list and an empty pair of parentheses both give an empty vector, so SUB P and SUB
    // P() read alike.
    std::vector<Procedure::Param> params;
    if (!accept_op("(")) return params;
    if (!accept_op(")")) {
        do {
            const bool by_value = accept_word("BYVAL");
            if (at_word("SEG")) syntax_error(peek(), "SEG parameters are not supported");
            const Token name = next();
            if (name.kind != Tok::name) syntax_error(name, "Expected: parameter");
            // The type starts as the one the name gives by itself; an AS clause below may replace
            // it.
            Procedure::Param p{std::string(name.text), scopes_.name_type(name), false, by_value};
            if (accept_op("(")) {
                expect_op(")");
                p.is_array = true;
            }
            // This looks ahead before as_type() consumes the words, because as_type() returns
            // nothing both for AS ANY and for no AS at all.
            p.any = at_word("AS") && peek(1).is_word("ANY");
            if (auto t = as_type(&p.shape)) {
                // A procedure's string parameter takes the text of a STRING * n
                // through a copy; the parameter itself has no fixed length.
                if (p.shape.length != 0)
                    syntax_error(name, "Fixed-length string parameters are not allowed: use AS STRING");
                // A suffix and an AS clause may stand together if they agree: A% AS INTEGER
                // passes, A% AS LONG is an error.
                if (name.suffix != 0 && *t != p.type) syntax_error(name, "Parameter type mismatch");
                p.type = *t;
                p.typed_by_as = true;
            }
            params.push_back(p);
        } while (accept_op(","));
        expect_op(")");
    }
    return params;
}

// DIM [SHARED] declared {',' declared}
// REDIM [SHARED] name '(' bounds {',' bounds} ')' [as-type] {',' ...}
// declared := name ['(' bounds {',' bounds} ')'] [as-type]
// bounds := expression [TO expression]
void Parser::dim_statement(const Token& keyword) {
    const bool redim = keyword.text == "REDIM";
    const bool shared = accept_word("SHARED");
    // SHARED is refused inside a procedure, where the separate SHARED statement does that work.
    if (shared && scopes_.procedure() != nullptr) syntax_error(peek(), "DIM SHARED only at module level");
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        // The continue goes to the loop's test, not to its top, so the comma after an array's
        // bounds is still consumed there.
        if (at_op("(")) {
            dim_array(name, shared, redim);
            continue;
        }
        if (redim) syntax_error(peek(), "Expected: (");
        Shape shape;
        const Type type = declared_type(name, shape);
        // Sharing is recorded before the variable is looked up on the next line. The third
        // argument says whether the name is an array; the fourth is true from DIM SHARED and false
        // from a procedure's SHARED statement.
        if (shared) scopes_.share(name.text, type, false, true);
        (void)scopes_.variable(name.text, type, name.pos);
    } while (accept_op(","));
}

// name [as-type]: the type of a scalar being declared, its AS recorded.
Type Parser::declared_type(const Token& name, Shape& shape) {
    // The suffix or default type stands unless AS is present, and only then is a declaration
    // recorded with declare_as().
    Type type = scopes_.name_type(name);
    if (auto as = as_type(&shape)) {
        if (name.suffix != 0 && *as != type) syntax_error(name, "Duplicate definition");
        type = *as;
        scopes_.declare_as(name.text, type, shape);
    }
    return type;
}

// Reads bounds and type, then takes one of three ways. REDIM emits a statement that makes the
// array at run time; DIM does the same when its bounds or scope do not allow a fixed layout;
// otherwise the layout is computed here and stored in program_->static_arrays, with no statement
// emitted.
void Parser::dim_array(const Token& name, bool shared, bool redim) {
    next();  // the '('
    std::vector<std::pair<NodePtr, NodePtr>> bounds;
    do {
        // The first expression counts as the upper bound until TO shows it was the lower one. A(5)
        // leaves lower null, while A(1 TO 5) moves 1 into lower and reads 5 as upper.
        auto upper = expression();
        NodePtr lower;
        if (accept_word("TO")) {
            lower = std::move(upper);
            upper = expression();
        }
        // A null lower bound is kept null, so that option_base_ can stand in for it later.
        bounds.emplace_back(lower ? builder_.to_whole(std::move(lower), name.pos) : nullptr,
                            builder_.to_whole(std::move(upper), name.pos));
    } while (accept_op(","));
    expect_op(")");
    Type type = scopes_.name_type(name);
    Shape element;
    if (auto as = as_type(&element)) {
        if (name.suffix != 0 && *as != type) syntax_error(name, "Duplicate definition");
        type = *as;
        scopes_.declare_as(name.text, type, element);
    }
    // This must come before the layout loop, which indexes shape.lower and shape.count by
    // dimension, and before the count is narrowed to eight bits.
    if (bounds.size() > ArrayDesc::max_dims) syntax_error(name, "Too many dimensions");
    if (redim) {
        // REDIM makes the array at run time, always: a dynamic array.
        std::optional<ArrayRef> found = scopes_.find_array(name.text, type);
        // An array with a layout fixed by a constant DIM cannot be made again at run time.
        if (found && is_static_array(*found)) syntax_error(name, "Array already dimensioned");
        if (found) {
            // REDIM may change the bounds but not the number of dimensions. If that number is not
            // known yet, any count is accepted and recorded below.
            if (auto dims = scopes_.array_dims(*found); dims && *dims != bounds.size())
                syntax_error(name, "Wrong number of dimensions");
        } else {
            found = scopes_.declare_array(name.text, type, name.pos, shared);
            if (shared) scopes_.share(name.text, type, true, true);
        }
        scopes_.set_array_dims(*found, bounds.size());
        // The flag before the position is true for REDIM and false for a DIM carried out at run
        // time.
        builder_.dim_array(*found, std::move(bounds), option_base_, true, name.pos);
        return;
    }
    std::optional<ArrayRef> named = scopes_.find_array(name.text, type);
    // An array COMMON or STATIC named without its shape gets it here.
    const bool undimensioned = named && !is_static_array(*named) && !scopes_.array_dims(*named);
    const bool in_common = undimensioned && scopes_.procedure() == nullptr && common_array(*named);
    // A STATIC array lives in global scope even though it is named in a procedure, so scope and
    // index together decide whether this is one that static_statement() recorded.
    const bool declared_static = undimensioned && scopes_.procedure() != nullptr &&
                                 named->scope == Scope::global &&
                                 static_arrays_declared_.count(named->index) != 0;
    // Reusing the existing reference makes DIM give a shape to the array already named; declaring
    // again here would not tie the shape to that COMMON or STATIC entry.
    const ArrayRef ref =
        in_common || declared_static ? *named : scopes_.declare_array(name.text, type, name.pos, shared);
    if (shared) scopes_.share(name.text, type, true, true);
    // Static: at module level (or in a STATIC procedure), with constant
    // bounds, unless '$DYNAMIC is in force.
    bool constant = ref.scope == Scope::global && !tokens_.dynamic_arrays() && !in_common;
    // One bound that is not constant is enough to move the whole array to run time: DIM A(10, N)
    // with N a variable is not static. An omitted lower bound counts as constant.
    for (auto& b : bounds)
        constant = constant && (!b.first || b.first->is_constant()) && b.second->is_constant();
    if (!constant) {
        // Bounds known only at run time: the array is made when DIM runs.
        if (ref.scope == Scope::global) scopes_.set_array_dims(ref, bounds.size());
        builder_.dim_array(ref, std::move(bounds), option_base_, false, name.pos);
        return;
    }
    ArrayDesc shape = Builder::array_shape(ref);
    shape.dims = static_cast<std::uint8_t>(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d) {
        auto value = [](const NodePtr& n) {
            return static_cast<std::int32_t>(Builder::constant_value(*n)->number);
        };
        // An omitted lower bound takes the OPTION BASE in force at this point: DIM A(5) runs from
        // 0 to 5, or from 1 to 5 after OPTION BASE 1.
        const std::int32_t lo = bounds[d].first ? value(bounds[d].first) : option_base_;
        const std::int32_t hi = value(bounds[d].second);
        // Equal bounds are accepted, reversed ones are not. 0 TO 65535 has a difference of 65535
        // and passes; 0 TO 65536 reaches the limit and fails. The difference is taken in 64 bits
        // because two 32-bit bounds far apart would overflow.
        if (hi < lo || std::int64_t{hi} - lo >= 0x10000) syntax_error(name, "Subscript out of range");
        shape.lower[d] = lo;
        shape.count[d] = dimension_count(lo, hi);
    }
    const std::uint64_t bytes = shape.bytes();
    // The size is added to the running total of static storage, with the name's position passed
    // along.
    scopes_.add_static_bytes(bytes, name.pos);
    // This entry is what makes is_static_array() true from here on, and so what REDIM and ERASE go
    // by.
    program_->static_arrays.emplace_back(ref.index, shape);
    scopes_.set_array_dims(ref, shape.dims);
}

// Looks for a layout recorded by dim_array(). The scope is tested first because the list holds
// bare indices of global arrays, which a local array's index could match by chance.
bool Parser::is_static_array(const ArrayRef& ref) const {
    if (ref.scope != Scope::global) return false;
    for (const auto& [index, shape] : program_->static_arrays)
        if (index == ref.index) return true;
    return false;
}

// ERASE array {',' array}
void Parser::erase_statement(const Token& keyword) {
    // The whole list is read and checked before one erase is emitted. Whether an array is static
    // is settled here, from the DIMs read so far, and passed on beside its reference.
    std::vector<std::pair<ArrayRef, bool>> arrays;
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: array");
        auto ref = scopes_.find_array(name.text, scopes_.name_type(name));
        if (!ref) syntax_error(name, "Array not defined");
        arrays.emplace_back(*ref, is_static_array(*ref));
    } while (accept_op(","));
    builder_.erase(std::move(arrays), keyword.pos);
}

// CONST name '=' expression {',' name '=' expression}
void Parser::const_statement(const Token&) {
    // Each constant is defined before the next item of the list is read.
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        expect_op("=");
        auto value = expression();
        // A suffix fixes the constant's type, so CONST N% = 3.0 is stored as an integer; without
        // one the value keeps the type of its expression.
        if (name.suffix != 0) value = builder_.convert(std::move(value), scopes_.name_type(name), name.pos);
        // The expression must already have come down to a constant; one that needs run-time values
        // gives nothing here and is refused.
        std::optional<Constant> c = Builder::constant_value(*value);
        if (!c) syntax_error(name, "Invalid constant");
        if (!scopes_.define_constant(name.text, std::move(*c))) syntax_error(name, "Duplicate definition");
    } while (accept_op(","));
}

// DEFINT|DEFLNG|DEFSNG|DEFDBL|DEFSTR letter-range {',' letter-range}
// letter-range := letter ['-' letter]
void Parser::deftype_statement(const Token& keyword) {
    // DEFSNG has no test of its own: it is what remains when the other four words do not match.
    const Type t = keyword.text == "DEFINT"   ? Type::integer
                   : keyword.text == "DEFLNG" ? Type::long_
                   : keyword.text == "DEFDBL" ? Type::double_
                   : keyword.text == "DEFSTR" ? Type::string
                                              : Type::single;
    letter_ranges(t);
}

void Parser::letter_ranges(Type t) {
    do {
        const Token a = next();
        if (a.kind != Tok::name || a.text.size() != 1 || a.suffix != 0)
            syntax_error(a, "Expected: letter range");
        char first = a.text[0];
        // A single letter is a range that begins and ends with itself.
        char last = first;
        if (accept_op("-")) {
            const Token b = next();
            if (b.kind != Tok::name || b.text.size() != 1) syntax_error(b, "Expected: letter");
            last = b.text[0];
        }
        // A range written backwards is turned round, so Z-A means the same as A-Z.
        if (last < first) std::swap(first, last);
        scopes_.set_default_type(first, last, t);
    } while (accept_op(","));
}

// DECLARE SUB|FUNCTION name [params]: collected by the prescan, only read here.
void Parser::declare_statement(const Token&) {
    while (!at_statement_end()) next();
}

// SUB name [params] [STATIC] ... END SUB
// FUNCTION name [params] [STATIC] ... END FUNCTION
void Parser::sub_statement(const Token&) {
    const Token name = next();
    // Procedures do not nest; the block test that follows also keeps them out of an open IF or
    // loop at module level.
    if (scopes_.procedure() != nullptr) syntax_error(name, "SUB or FUNCTION not allowed here");
    for (const auto& b : blocks_)
        if (b.kind != Block::proc) syntax_error(name, "SUB or FUNCTION not allowed in a control block");
    if (scopes_.procedure() != nullptr && scopes_.procedure()->is_def_fn)
        syntax_error(name, "SUB or FUNCTION not allowed here");
    (void)param_list();  // read by the prescan
    const bool is_static = accept_word("STATIC");
    // The procedure was entered by the prescan, which is why it can be found before its body is
    // read. Its parameters were stored then too, so the list above is read merely to move past it.
    Procedure* proc = scopes_.find_procedure(name.text);
    if (proc == nullptr) syntax_error(name, "Syntax error");
    // Module-level code flows around the procedure's body.
    const Builder::Patch skip = builder_.jump(name.pos);
    builder_.begin_procedure_labels();
    // The entry is taken after the jump has been emitted, so a call lands on the body and not on
    // the jump that leads around it.
    proc->entry = builder_.here();
    scopes_.enter(proc, is_static, name.pos);
    // Hidden slots may be reused unless this procedure's code can run again while one of its own
    // loops is open.
    scopes_.allow_reuse(reentered_scopes_.count(name.text) == 0);
    // The block keeps the jump's target until the end of the procedure is known and the jump can
    // be filled in.
    open_block(Block::proc, name.pos).skip = skip;
}

// Names the innermost open block, the one that has to be closed first. There must be at least one
// open block, since back() on an empty list is undefined.
std::string Parser::open_block_message() const {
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
    case Block::def_fn:
        return "DEF without END DEF";
    case Block::proc: {
        // SUB and FUNCTION share one block kind, so the current procedure decides the wording.
        const Procedure* proc = scopes_.procedure();
        return proc != nullptr && proc->is_function ? "FUNCTION without END FUNCTION" : "SUB without END SUB";
    }
    }
    return "Syntax error";
}

// SHARED name ['(' ')'] [as-type] {',' ...}
void Parser::shared_statement(const Token&) {
    if (scopes_.procedure() == nullptr) syntax_error(peek(), "SHARED only in a SUB or FUNCTION");
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        bool array = false;
        // The parentheses are empty here: they mark the name as an array and give no bounds.
        if (accept_op("(")) {
            expect_op(")");
            array = true;
        }
        Type type = scopes_.name_type(name);
        Shape shape;
        if (auto as = as_type(&shape)) {
            type = *as;
            scopes_.declare_as(name.text, type, shape);
        } else if (auto d = scopes_.module_declared_as(name.text); d && name.suffix == 0) {
            // Without AS or a suffix the name takes the module's declared type and shape. After
            // DIM N AS LONG in the module, a plain SHARED N is LONG whatever the default for the
            // letter N.
            type = *d;
            scopes_.declare_as(name.text, type, scopes_.declared_shape(name.text, type));
        }
        scopes_.share(name.text, type, array, false);
    } while (accept_op(","));
}

// STATIC name ['(' ')'] [as-type] {',' ...}
void Parser::static_statement(const Token&) {
    // The test comes first because everything below declares names on behalf of the current
    // procedure.
    if (scopes_.procedure() == nullptr) syntax_error(peek(), "STATIC only in a SUB or FUNCTION");
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        Type type = scopes_.name_type(name);
        bool array = false;
        if (accept_op("(")) {
            expect_op(")");
            array = true;
        }
        Shape shape;
        if (auto as = as_type(&shape)) {
            type = *as;
            scopes_.declare_as(name.text, type, shape);
        }
        // An array gets a place but no dimensions yet. Its index is remembered so that in STATIC
        // A() followed by DIM A(10), dim_array() shapes this array instead of declaring another.
        if (array)
            static_arrays_declared_.insert(
                scopes_.declare_array(name.text, type, name.pos, false, true).index);
        else
            scopes_.static_variable(name.text, type, name.pos);
    } while (accept_op(","));
}

// OPTION BASE 0|1
void Parser::option_statement(const Token&) {
    expect_word("BASE");
    const Token n = next();
    // The number itself is compared, so a fraction such as 0.5 is refused and not rounded.
    if (n.kind != Tok::number || (n.number != 0 && n.number != 1)) syntax_error(n, "Expected: 0 or 1");
    // dim_array() reads this value as it meets each DIM or REDIM, so arrays already read keep the
    // base they were given.
    option_base_ = static_cast<int>(n.number);
}

}  // namespace qbcall::host::basic
