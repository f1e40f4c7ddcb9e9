// The statements that draw figures and move pictures: CIRCLE, PAINT, and
// GET and PUT with a screen rectangle (the file forms are parse_files.cpp).
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// CIRCLE point ',' radius [',' [colour] [',' [start] [',' [end] [',' aspect]]]]
void Parser::circle_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    GraphicsPoint centre = graphics_point();
    expect_op(",");
    NodePtr radius = builder_.convert(graphics_number(), Type::double_, pos);
    // colour, start, end, aspect: each may be left out between commas.
    NodePtr parts[4];
    for (int k = 0; k < 4 && accept_op(","); ++k) {
        if (at_op(",") || at_statement_end()) continue;
        parts[k] = k == 0 ? builder_.to_whole(graphics_number(), pos)
                          : builder_.convert(graphics_number(), Type::double_, pos);
    }
    builder_.circle(std::move(centre), std::move(radius), std::move(parts[0]), std::move(parts[1]),
                    std::move(parts[2]), std::move(parts[3]), pos);
}

// PAINT point [',' [colour | tile$] [',' [border] [',' background$]]]
void Parser::paint_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    GraphicsPoint seed = graphics_point();
    NodePtr fill, border, background;
    if (accept_op(",")) {
        if (!at_op(",") && !at_statement_end()) {
            NodePtr f = expression();
            fill = f->type == Type::string ? std::move(f) : builder_.to_whole(std::move(f), pos);
        }
        if (accept_op(",")) {
            if (!at_op(",") && !at_statement_end()) border = builder_.to_whole(graphics_number(), pos);
            if (accept_op(",")) background = builder_.convert(expression(), Type::string, pos);
        }
    }
    builder_.paint(std::move(seed), std::move(fill), std::move(border), std::move(background), pos);
}

// array-name ['(' ')'] | array-name '(' subscripts ')'   (a numeric array)
PictureArray Parser::picture_array() {
    const Token t = next();
    if (t.kind != Tok::name) syntax_error(t, "Expected: array");
    LValuePtr first;
    if (at_op("(") && peek(1).is_op(")")) {
        next();
        next();
    } else if (at_op("(")) {
        first = element(t, argument_list());
    }
    const auto ref = scopes_.find_array(t.text, scopes_.name_type(t));
    if (!ref) syntax_error(t, "Array not defined");
    if (ref->type == Type::string) syntax_error(t, "Type mismatch");
    return PictureArray{*ref, std::move(first)};
}

// GET point '-' point ',' array
// PUT point ',' array [',' {PSET | PRESET | AND | OR | XOR}]
void Parser::picture_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    if (keyword.is_word("GET")) {
        GraphicsPoint from = graphics_point();
        expect_op("-");
        GraphicsPoint to = graphics_point();
        expect_op(",");
        builder_.picture_get(std::move(from), std::move(to), picture_array(), pos);
        return;
    }
    GraphicsPoint at = graphics_point();
    expect_op(",");
    PictureArray source = picture_array();
    PutAction action = PutAction::xor_;
    if (accept_op(",")) {
        if (accept_word("PSET"))
            action = PutAction::pset;
        else if (accept_word("PRESET"))
            action = PutAction::preset;
        else if (accept_word("AND"))
            action = PutAction::and_;
        else if (accept_word("OR"))
            action = PutAction::or_;
        else if (accept_word("XOR"))
            action = PutAction::xor_;
        else
            syntax_error(peek(), "Expected: PSET, PRESET, AND, OR or XOR");
    }
    builder_.picture_put(std::move(at), std::move(source), action, pos);
}

}  // namespace qbcall::host::basic
