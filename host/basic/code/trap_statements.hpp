// The statements of the soft keys, key traps and the music trap (parsed in
// parse_keys.cpp, run in keys.cpp and sound.cpp).
#pragma once

#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

// ON KEY(n) GOSUB label
struct OnKey : Stmt {
    NodePtr key;  // whole
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// KEY(n) ON | OFF | STOP
struct KeySwitch : Stmt {
    NodePtr key;  // whole
    KeyTrap::State state = KeyTrap::State::on;
    void exec(Runtime& rt) override;
};

// KEY ON | OFF | LIST
struct KeyLine : Stmt {
    enum class What { on, off, list } what = What::on;
    void exec(Runtime& rt) override;
};

// KEY n, text$
struct KeyDefine : Stmt {
    NodePtr key;   // whole
    NodePtr text;  // string
    void exec(Runtime& rt) override;
};

// ON PLAY(n) GOSUB label
struct OnPlay : Stmt {
    NodePtr notes;  // whole
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// PLAY ON | OFF | STOP
struct PlaySwitch : Stmt {
    KeyTrap::State state = KeyTrap::State::on;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
