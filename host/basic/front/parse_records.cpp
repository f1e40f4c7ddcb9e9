// Records and the statements built on them: TYPE ... END TYPE, field
// access, FIELD, LSET and RSET.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// The program keeps its TYPEs in the order defined; the parser finds them
// by name through its index, so a program of many TYPE blocks compiles in
// time linear in their number.
RecordType* Parser::find_record(std::string_view name) const {
    const auto it = record_index_.find(name);
    return it == record_index_.end() ? nullptr : it->second;
}

// length := number | constant      (1 to 32767)
std::uint16_t Parser::fixed_length() {
    const Token n = next();
    double value = -1;
    if (n.kind == Tok::number && is_whole(n.number_type))
        value = n.number;
    else if (n.kind == Tok::name)
        if (const Constant* c = scopes_.find_constant(n); c != nullptr && is_whole(c->type))
            value = c->number;
    if (value < 1 || value > 32767) syntax_error(n, "Expected: a length from 1 to 32767");
    return static_cast<std::uint16_t>(value);
}

// type-block := TYPE name end-of-line {element AS type end-of-line} END TYPE
// element := name (no suffix, no period)
// The prescan only learns the name, so that SUB and DECLARE parameters can
// take the type; the elements are laid out when the program's text reaches
// the block, where the CONSTs before it give lengths.
void Parser::prescan_type() {
    const Token name = next();
    if (name.kind != Tok::name || name.suffix != 0 || is_reserved_word(name.text))
        syntax_error(name, "Expected: identifier");
    if (find_record(name.text) != nullptr) syntax_error(name, "Duplicate definition");
    auto record = std::make_unique<RecordType>();
    record->name = std::string(name.text);
    record->pos = name.pos;
    if (type_before_block_ && type_before_block_->text == name.text)
        syntax_error(*type_before_block_,
                     "TYPE " + record->name + " is named before its TYPE block " +
                         type_block_place(*record, type_before_block_->pos) +
                         ": a TYPE block must come before the DECLARE, SUB or FUNCTION that "
                         "names it (or the parameter says AS ANY)");
    record_index_.emplace(record->name, record.get());
    program_->records.push_back(std::move(record));
    while (true) {
        const Token t = next();
        if (t.kind == Tok::end_of_file) syntax_error(name, "TYPE without END TYPE");
        if (t.is_word("END") && accept_word("TYPE")) return;
    }
}

// "at line 12" (of an included file, when the block is in another file
// than the use).
std::string Parser::type_block_place(const RecordType& r, Pos use) const {
    return "at line " + std::to_string(r.pos.line) + (r.pos.file != use.file ? " of another file" : "");
}

void Parser::type_statement(const Token& keyword) {
    if (scopes_.procedure() != nullptr || !blocks_.empty())
        syntax_error(keyword, "TYPE only at module level, outside blocks");
    const Token name = next();
    RecordType* record = find_record(name.text);  // made by the prescan
    // The prescan made none: "TYPE:" at a line's start, say, which it read
    // as a label.
    if (record == nullptr) syntax_error(name, "Expected: identifier");
    std::uint32_t size = 0;
    while (true) {
        while (peek().kind == Tok::end_of_line || at_op(":")) next();
        const Token f = next();
        if (f.is_word("END")) {
            expect_word("TYPE");
            break;
        }
        // An element is only ever reached as record.element, one name, so a
        // word such as DATE or KEY may name one.
        if (f.kind != Tok::name || f.suffix != 0 || f.text.find('.') != std::string_view::npos)
            syntax_error(f, "Expected: element name");
        if (!at_word("AS")) syntax_error(peek(), "Expected: AS");
        Field field;
        field.name = std::string(f.text);
        field.type = *as_type(&field.shape);
        if (field.type == Type::string && field.shape.length == 0)
            syntax_error(f, "Expected: STRING * length (a TYPE holds fixed-length strings)");
        if (record->find(field.name) != nullptr) syntax_error(f, "Duplicate definition");
        field.offset = static_cast<std::uint16_t>(size);
        size += storage_size(field.type, field.shape);
        if (size > 0xFFFF) syntax_error(f, "Out of memory");
        record->add(std::move(field));
    }
    if (record->fields().empty()) syntax_error(name, "Element not defined");
    record->size = static_cast<std::uint16_t>(size);
}

// path := element {'.' element}: the elements of a record, one inside the
// next, folded into one address.
LValuePtr Parser::record_fields(LValuePtr record, const Token& at, std::string_view path) {
    LValuePtr v = std::move(record);
    while (true) {
        const std::size_t dot = path.find('.');
        v = Builder::record_field(std::move(v), path.substr(0, dot), at.pos);
        if (dot == std::string_view::npos) break;
        path.remove_prefix(dot + 1);
    }
    // A suffix on the last element must be its own type's.
    if (at.suffix != 0 && (v->type == Type::record || suffix_of(v->type) != at.suffix))
        syntax_error(at, "Type mismatch");
    return v;
}

// record.element{.element}, a name with periods whose first part is a
// record variable in reach; null for any other name (periods may be part
// of an ordinary name).
LValuePtr Parser::dotted_variable(const Token& t) {
    const std::size_t dot = t.text.find('.');
    if (dot == std::string_view::npos || dot == 0) return nullptr;
    Token head = t;
    head.text = t.text.substr(0, dot);
    head.suffix = 0;
    if (scopes_.name_type(head) != Type::record) return nullptr;
    return record_fields(variable(head), t, t.text.substr(dot + 1));
}

// element-path := array-element {'.' path}       (a(i).f.g)
LValuePtr Parser::record_path(LValuePtr value) {
    while (value->type == Type::record && at_op(".")) {
        next();
        const Token f = next();
        if (f.kind != Tok::name) syntax_error(f, "Expected: element name");
        value = record_fields(std::move(value), f, f.text);
    }
    return value;
}

// FIELD [#]n ',' width AS string-variable {',' width AS string-variable}
// Widths that are numbers or constants give the statement a buffer of its
// own in the data segment, as long as its fields together, checked now; a
// width that is an expression is checked when the statement runs
// (computed_field.cpp).
void Parser::field_statement(const Token& keyword) {
    NodePtr number = file_number();
    std::vector<Builder::FieldItem> items;
    bool computed = false;
    std::uint32_t total = 0;
    while (accept_op(",")) {
        const Token w = peek();
        auto width = expression();
        std::uint16_t fixed = 0;  // 0 for a computed width
        if (auto c = Builder::constant_value(*width); c && is_whole(c->type)) {
            if (c->number < 0 || c->number > 32767) syntax_error(w, "FIELD overflow");
            total += static_cast<std::uint32_t>(c->number);
            if (total > 32767) syntax_error(w, "FIELD overflow");
            fixed = static_cast<std::uint16_t>(c->number);
        } else if (!is_numeric(width->type)) {
            syntax_error(w, "Type mismatch");
        } else {
            computed = true;
        }
        NodePtr whole = builder_.to_whole(std::move(width), w.pos);
        expect_word("AS");
        const Token at = peek();
        auto v = lvalue("Expected: string variable");
        if (v->type != Type::string || Builder::is_fixed_bytes(*v))
            syntax_error(at, "Expected: variable-length string variable");
        items.push_back({std::move(whole), fixed, std::move(v)});
    }
    if (items.empty()) syntax_error(peek(), "Expected: ,");
    const std::uint16_t place = computed ? scopes_.reserve(4, keyword.pos)
                                         : scopes_.reserve(static_cast<std::uint16_t>(total), keyword.pos);
    builder_.field(std::move(number), std::move(items), computed, static_cast<std::uint16_t>(total), place,
                   keyword.pos);
}

// LSET|RSET string-variable '=' expression
// LSET record '=' record
void Parser::justify_statement(const Token& keyword) {
    const bool right = keyword.text == "RSET";
    const Token at = peek();
    records_ok_ = !right;
    LValuePtr target = lvalue("Expected: variable");
    expect_op("=");
    records_ok_ = target->type == Type::record;
    NodePtr value = expression();
    if (target->type == Type::record) {
        if (value->type != Type::record || !Builder::is_fixed_bytes(*value))
            syntax_error(at, "Type mismatch");
    } else if (target->type != Type::string || value->type != Type::string) {
        syntax_error(at, "Type mismatch");
    }
    builder_.justify(right, std::move(target), std::move(value), keyword.pos);
}

}  // namespace qbcall::host::basic

namespace qbcall::host::basic {

// CALL INTERRUPT  '(' vector ',' inregs ',' outregs ')'    (RegType records)
// CALL INTERRUPTX '(' vector ',' inregs ',' outregs ')'    (RegTypeX records)
// Also without CALL and parentheses, once DECLAREd. A SUB of the program's
// own of either name is called instead.
void Parser::interrupt_call(const Token& name, bool parenthesised) {
    auto args = call_argument_list(parenthesised);
    if (args.size() != 3) syntax_error(name, "Argument-count mismatch");
    builder_.interrupt_call(name.text == "INTERRUPTX", std::move(args), name.pos);
}

}  // namespace qbcall::host::basic
