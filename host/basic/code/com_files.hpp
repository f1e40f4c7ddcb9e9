// Files on the serial ports, OPEN "COMn:options" (com_files.cpp), and the
// COM(n) trap.
#pragma once

#include "host/basic/code/nodes.hpp"
#include "host/basic/run/com_lines.hpp"

namespace qbcall::host::basic {

// GET/PUT #n[, count]: count bytes (the file's LEN without one) between the
// line and the FIELD buffer or the variable.
void com_record(Runtime& rt, BasicFile& f, const RecordStmt& s);

// ON COM(n) GOSUB label
struct OnCom : Stmt {
    NodePtr port;  // whole
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// COM(n) ON | OFF | STOP
struct ComSwitch : Stmt {
    NodePtr port;  // whole
    KeyTrap::State state = KeyTrap::State::on;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
