// The statements of event trapping: ON TIMER(n) GOSUB and TIMER ON|OFF|STOP.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// ON TIMER '(' seconds ')' GOSUB label
void Parser::on_timer_statement(const Token& keyword) {
    expect_op("(");
    NodePtr seconds = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    expect_word("GOSUB");
    const Token l = next();
    builder_.on_timer(std::move(seconds), {label_name(l), l.pos}, keyword.pos);
}

// TIMER (ON | OFF | STOP)
void Parser::timer_statement(const Token& keyword) {
    TimerEvent::State state = TimerEvent::State::on;
    if (accept_word("ON"))
        state = TimerEvent::State::on;
    else if (accept_word("OFF"))
        state = TimerEvent::State::off;
    else if (accept_word("STOP"))
        state = TimerEvent::State::stopped;
    else
        syntax_error(peek(), "Expected: ON, OFF or STOP");
    builder_.timer_switch(state, keyword.pos);
}

}  // namespace qbcall::host::basic
