// The statements of the graphics modes: PSET, PRESET, LINE (the drawing
// form), VIEW, WINDOW, PALETTE.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// A number as a coordinate or a colour keeps its own type: the statement
// reads a whole one without a conversion.
NodePtr Parser::graphics_number() {
    const Token at = peek();
    NodePtr n = expression();
    if (!is_numeric(n->type)) syntax_error(at, "Type mismatch");
    return n;
}

// [STEP] '(' x ',' y ')'
GraphicsPoint Parser::graphics_point() {
    GraphicsPoint p;
    p.step = accept_word("STEP");
    expect_op("(");
    p.x = graphics_number();
    expect_op(",");
    p.y = graphics_number();
    expect_op(")");
    return p;
}

// PSET point [',' colour]      PRESET point [',' colour]
void Parser::pset_statement(const Token& keyword) {
    GraphicsPoint at = graphics_point();
    NodePtr colour;
    if (accept_op(",")) colour = builder_.to_whole(expression(), keyword.pos);
    builder_.pset(keyword.is_word("PRESET"), std::move(at), std::move(colour), keyword.pos);
}

// LINE [point] '-' point [',' [colour] [',' [B | BF] [',' style]]]
void Parser::line_graphics_statement(const Token& keyword) {
    GraphicsPoint from;
    const bool has_start = !at_op("-");
    if (has_start) from = graphics_point();
    expect_op("-");
    GraphicsPoint to = graphics_point();
    NodePtr colour, style;
    auto shape = LineStatement::Shape::line;
    if (accept_op(",")) {
        if (!at_op(",") && !at_statement_end()) colour = builder_.to_whole(expression(), keyword.pos);
        if (accept_op(",")) {
            if (accept_word("BF"))
                shape = LineStatement::Shape::filled_box;
            else if (accept_word("B"))
                shape = LineStatement::Shape::box;
            if (accept_op(",")) style = builder_.to_whole(expression(), keyword.pos);
        }
    }
    builder_.line(has_start, std::move(from), std::move(to), std::move(colour), shape, std::move(style),
                  keyword.pos);
}

// VIEW [[SCREEN] '(' x1 ',' y1 ')' '-' '(' x2 ',' y2 ')' [',' [fill] [',' border]]]
void Parser::view_graphics_statement(const Token& keyword) {
    const bool screen = accept_word("SCREEN");
    std::vector<NodePtr> args;
    if (screen || !at_statement_end()) {
        corners(args, keyword.pos);
        if (accept_op(",")) {
            args.push_back(at_op(",") || at_statement_end() ? nullptr
                                                            : builder_.to_whole(expression(), keyword.pos));
            if (accept_op(",")) args.push_back(builder_.to_whole(expression(), keyword.pos));
        }
    }
    builder_.command(screen ? view_screen : view_graphics, std::move(args), keyword.pos);
}

// WINDOW [[SCREEN] '(' x1 ',' y1 ')' '-' '(' x2 ',' y2 ')']
void Parser::window_statement(const Token& keyword) {
    const bool screen = accept_word("SCREEN");
    std::vector<NodePtr> args;
    if (screen || !at_statement_end()) corners(args, keyword.pos);
    builder_.command(screen ? window_screen : window_world, std::move(args), keyword.pos);
}

// PALETTE [attribute ',' colour] | PALETTE USING array '(' index ')'
void Parser::palette_statement(const Token& keyword) {
    if (!accept_word("USING")) return command(*find_command("PALETTE"));
    std::vector<NodePtr> args;
    const Token at = peek();
    LValuePtr element = lvalue("Expected: array element");
    if (!is_whole(element->type)) syntax_error(at, "Type mismatch");
    args.push_back(std::move(element));
    builder_.command(palette_using, std::move(args), keyword.pos);
}

// '(' x1 ',' y1 ')' '-' '(' x2 ',' y2 ')' as four numbers (DOUBLE)
void Parser::corners(std::vector<NodePtr>& args, Pos pos) {
    for (int corner = 0; corner < 2; ++corner) {
        if (corner == 1) expect_op("-");
        expect_op("(");
        args.push_back(builder_.convert(graphics_number(), Type::double_, pos));
        expect_op(",");
        args.push_back(builder_.convert(graphics_number(), Type::double_, pos));
        expect_op(")");
    }
}

}  // namespace qbcall::host::basic
