// The statements of event trapping: ON TIMER(n) GOSUB and TIMER ON|OFF|STOP.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// ON TIMER '(' seconds ')' GOSUB label
void Parser::on_timer_statement(const Token& keyword) {
    auto& s = builder_.emit<OnTimer>(keyword.pos);
    expect_op("(");
    s.seconds = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    expect_word("GOSUB");
    const Token l = next();
    builder_.jump_to_label(s.target, label_name(l), l.pos, true);
}

// TIMER (ON | OFF | STOP)
void Parser::timer_statement(const Token& keyword) {
    auto& s = builder_.emit<TimerSwitch>(keyword.pos);
    if (accept_word("ON"))
        s.state = TimerEvent::State::on;
    else if (accept_word("OFF"))
        s.state = TimerEvent::State::off;
    else if (accept_word("STOP"))
        s.state = TimerEvent::State::stopped;
    else
        syntax_error(peek(), "Expected: ON, OFF or STOP");
}

}  // namespace qbcall::host::basic
