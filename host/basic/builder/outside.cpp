// The builder's statements by which a program reaches outside itself.
#include "host/basic/builder/build.hpp"
#include "host/basic/code/com_files.hpp"
#include "host/basic/code/device_statements.hpp"
#include "host/basic/code/shell_statements.hpp"

namespace qbcall::host::basic {

void Builder::shell(NodePtr command, Pos pos) {
    emit<ShellStmt>(pos).command = std::move(command);
}

// jump_to_label is handed the node's own target field, so the handler's place ends up in the
// statement itself. The closing true is passed here as for the other handler labels, while
// goto_label and gosub_label leave that argument at its default.
void Builder::on_com(NodePtr port, Label handler, Pos pos) {
    auto& s = emit<OnCom>(pos);
    s.port = std::move(port);
    jump_to_label(s.target, handler.name, handler.pos, true);
}

void Builder::trace(bool on, Pos pos) {
    emit<TraceStmt>(pos).on = on;
}

// One node type covers the different events, told apart by the stored event value.
void Builder::on_quiet_event(QuietEvent event, NodePtr button, Label handler, Pos pos) {
    auto& s = emit<OnQuietEvent>(pos);
    s.event = event;
    s.button = std::move(button);
    jump_to_label(s.target, handler.name, handler.pos, true);
}

// Unlike com_switch this takes no state, so the node records just which event and which button are
// meant.
void Builder::quiet_event_switch(QuietEvent event, NodePtr button, Pos pos) {
    auto& s = emit<QuietEventSwitch>(pos);
    s.event = event;
    s.button = std::move(button);
}

void Builder::ioctl(NodePtr number, NodePtr text, Pos pos) {
    auto& s = emit<IoctlStmt>(pos);
    s.number = std::move(number);
    s.text = std::move(text);
}

void Builder::file_width(NodePtr number, NodePtr width, Pos pos) {
    auto& s = emit<FileWidth>(pos);
    s.number = std::move(number);
    s.width = std::move(width);
}

void Builder::com_switch(NodePtr port, KeyTrap::State state, Pos pos) {
    auto& s = emit<ComSwitch>(pos);
    s.port = std::move(port);
    s.state = state;
}

}  // namespace qbcall::host::basic
