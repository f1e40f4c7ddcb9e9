// TRON and TROFF, the light pen's, joystick's and user event's statements
// (device_statements.cpp), and WIDTH #n.
#pragma once

#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

// TRON | TROFF
struct TraceStmt : Stmt {
    bool on = true;
    void exec(Runtime& rt) override;
};

// The events no modelled device raises: the light pen, the joystick's
// buttons and a user event.
enum class QuietEvent : std::uint8_t { pen, strig, uevent };

// ON PEN GOSUB label | ON STRIG(n) GOSUB label | ON UEVENT GOSUB label
struct OnQuietEvent : Stmt {
    QuietEvent event = QuietEvent::pen;
    NodePtr button;  // whole; STRIG's n, else null
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// PEN ON|OFF|STOP | STRIG(n) ON|OFF|STOP | STRIG ON|OFF | UEVENT ON|OFF|STOP
struct QuietEventSwitch : Stmt {
    QuietEvent event = QuietEvent::pen;
    NodePtr button;  // whole; STRIG(n)'s n, else null
    void exec(Runtime& rt) override;
};

// Records a device's failure for ERDEV and ERDEV$: the critical error's
// code, the device's attribute word and its name.
void note_device_error(Runtime& rt, std::uint8_t code, std::uint16_t attribute, std::string_view device);

// IOCTL [#]n, control$
struct IoctlStmt : Stmt {
    NodePtr number;  // whole
    NodePtr text;    // string
    void exec(Runtime& rt) override;
};

// WIDTH #n, width: the file's line width (255: none).
struct FileWidth : Stmt {
    NodePtr number, width;  // whole
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
