// The builder's statements by which a program reaches outside itself.
#include "host/basic/builder/build.hpp"
#include "host/basic/code/shell_statements.hpp"

namespace qbcall::host::basic {

void Builder::shell(NodePtr command, Pos pos) {
    emit<ShellStmt>(pos).command = std::move(command);
}

}  // namespace qbcall::host::basic
