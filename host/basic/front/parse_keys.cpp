// The statements of the soft keys, key traps and the music trap.
#include "host/basic/code/trap_statements.hpp"
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// KEY ON | KEY OFF | KEY LIST | KEY '(' n ')' (ON | OFF | STOP) | KEY n ',' text
KeyTrap::State Parser::trap_state() {
    if (accept_word("ON")) return KeyTrap::State::on;
    if (accept_word("OFF")) return KeyTrap::State::off;
    if (accept_word("STOP")) return KeyTrap::State::stopped;
    syntax_error(peek(), "Expected: ON, OFF or STOP");
}

void Parser::key_statement(const Token& keyword) {
    if (accept_op("(")) {
        auto& s = builder_.emit<KeySwitch>(keyword.pos);
        s.key = builder_.convert(expression(), Type::long_, keyword.pos);
        expect_op(")");
        s.state = trap_state();
        return;
    }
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
    if (s.text->type != Type::string) syntax_error(peek(), "Type mismatch");
}

// ON KEY '(' n ')' GOSUB label | ON PLAY '(' n ')' GOSUB label
template <class S>
void Parser::on_trap_statement(const Token& keyword, NodePtr S::*number) {
    auto& s = builder_.emit<S>(keyword.pos);
    expect_op("(");
    s.*number = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    expect_word("GOSUB");
    const Token l = next();
    builder_.jump_to_label(s.target, label_name(l), l.pos, true);
}

void Parser::on_key_statement(const Token& keyword) {
    on_trap_statement(keyword, &OnKey::key);
}

void Parser::on_play_statement(const Token& keyword) {
    on_trap_statement(keyword, &OnPlay::notes);
}

// PLAY (ON | OFF | STOP) | PLAY commands$
void Parser::play_statement(const Token& keyword) {
    if (at_word("ON") || at_word("OFF") || at_word("STOP")) {
        builder_.emit<PlaySwitch>(keyword.pos).state = trap_state();
        return;
    }
    command(*find_command("PLAY"));
}

}  // namespace qbcall::host::basic
