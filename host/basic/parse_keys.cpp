// The statements of the soft keys and key traps.
#include "host/basic/key_statements.hpp"
#include "host/basic/parse.hpp"

namespace qbcall::host::basic {

// KEY ON | KEY OFF | KEY LIST | KEY '(' n ')' (ON | OFF | STOP) | KEY n ',' text
void Parser::key_statement(const Token& keyword) {
    // A parenthesis right after KEY selects the trap form, so the key number of KEY n, text cannot
    // begin with one.
    if (accept_op("(")) {
        auto& s = builder_.emit<KeySwitch>(keyword.pos);
        s.key = builder_.convert(expression(), Type::long_, keyword.pos);
        expect_op(")");
        if (accept_word("ON"))
            s.state = KeyTrap::State::on;
        else if (accept_word("OFF"))
            s.state = KeyTrap::State::off;
        else if (accept_word("STOP"))
            s.state = KeyTrap::State::stopped;
        else
            syntax_error(peek(), "Expected: ON, OFF or STOP");
        return;
    }
    // These words are tried before an expression is parsed, so none of them can be read as a
    // variable giving the key number.
    for (const auto& [word, what] : {std::pair{"ON", KeyLine::What::on}, std::pair{"OFF", KeyLine::What::off},
                                     std::pair{"LIST", KeyLine::What::list}}) {
        if (accept_word(word)) {
            builder_.emit<KeyLine>(keyword.pos).what = what;
            return;
        }
    }
    auto& s = builder_.emit<KeyDefine>(keyword.pos);
    s.key = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(",");
    s.text = expression();
    // The text is checked, not converted, so a number here is an error placed at the token after
    // the expression.
    if (s.text->type != Type::string) syntax_error(peek(), "Type mismatch");
}

// ON KEY '(' n ')' GOSUB label
void Parser::on_key_statement(const Token& keyword) {
    // on_statement has already consumed ON and KEY, so parsing starts at the parenthesis.
    auto& s = builder_.emit<OnKey>(keyword.pos);
    expect_op("(");
    s.key = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    expect_word("GOSUB");
    const Token l = next();
    builder_.jump_to_label(s.target, label_name(l), l.pos, true);
}

}  // namespace qbcall::host::basic
