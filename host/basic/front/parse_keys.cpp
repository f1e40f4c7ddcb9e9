// The statements of the soft keys, key traps and the music trap.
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
        NodePtr key = builder_.convert(expression(), Type::long_, keyword.pos);
        expect_op(")");
        builder_.key_switch(std::move(key), trap_state(), keyword.pos);
        return;
    }
    for (const auto& [word, show] : {std::pair{"ON", KeyLineShow::on}, std::pair{"OFF", KeyLineShow::off},
                                     std::pair{"LIST", KeyLineShow::list}}) {
        if (accept_word(word)) {
            builder_.key_line(show, keyword.pos);
            return;
        }
    }
    NodePtr key = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(",");
    NodePtr text = expression();
    if (text->type != Type::string) syntax_error(peek(), "Type mismatch");
    builder_.key_define(std::move(key), std::move(text), keyword.pos);
}

// ON KEY '(' n ')' GOSUB label | ON PLAY '(' n ')' GOSUB label
void Parser::on_trap_statement(const Token& keyword, void (Builder::*make)(NodePtr, Builder::Label, Pos)) {
    expect_op("(");
    NodePtr number = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    expect_word("GOSUB");
    const Token l = next();
    (builder_.*make)(std::move(number), {label_name(l), l.pos}, keyword.pos);
}

void Parser::on_key_statement(const Token& keyword) {
    on_trap_statement(keyword, &Builder::on_key);
}

void Parser::on_play_statement(const Token& keyword) {
    on_trap_statement(keyword, &Builder::on_play);
}

// PLAY (ON | OFF | STOP) | PLAY commands$
void Parser::play_statement(const Token& keyword) {
    if (at_word("ON") || at_word("OFF") || at_word("STOP")) {
        builder_.play_switch(trap_state(), keyword.pos);
        return;
    }
    command(*find_command("PLAY"));
}

}  // namespace qbcall::host::basic
