// RUN, CHAIN and COMMON: a program that starts again or hands over to
// another one. Each statement throws a ProgramSwitch, which run_program
// (program.cpp) catches between two runs: it builds the next Runtime on the
// same data segment, emptied back to where the program's variables begin,
// and starts it.
//
// RUN starts the program again (at its first statement or at a label) with
// every variable reset and every file closed; RUN "file" runs another
// program the same way. CHAIN "file" runs another program with the files
// still open and the variables of the COMMON statements passed by position
// and type: the first COMMON variable of one program gives its value to the
// first of the next, and so on; the others start at zero or "". Files are
// found through the machine's drives, relative to the current directory of
// the current drive, as $INCLUDE files are; a name without an extension
// gets .BAS.
#include "host/basic/programs.hpp"

#include <algorithm>

#include "host/basic/nodes.hpp"
#include "host/source_files.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {

constexpr int file_not_found = 53;
constexpr int bad_file_name = 64;
constexpr int type_mismatch = 13;

// The program text of a file RUN or CHAIN names, read through DOS.
ProgramSwitch load(Runtime& rt, const std::string& given) {
    std::string name = given;
    const auto base = name.find_last_of("\\/:");
    if (name.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) name += ".BAS";
    if (name.empty() || name.size() > 127 || name.find('\0') != std::string::npos) fail(bad_file_name);
    ProgramSwitch s;
    s.loader = dos_include_loader(*rt.machine, std::nullopt);
    std::optional<std::string> text;
    try {
        text = s.loader(name);
    } catch (const IncludeError&) {
        fail(bad_file_name);
    }
    if (!text) fail(file_not_found);
    s.source = std::move(*text);
    s.name = name;
    return s;
}

}  // namespace

void RunStmt::exec(Runtime& rt) {
    ProgramSwitch s;
    if (file) s = load(rt, file->str(rt));
    s.start = target;
    rt.files.flush();  // the files are closed when the next run starts; errors are RUN's
    throw s;
}

void ChainStmt::exec(Runtime& rt) {
    ProgramSwitch s = load(rt, file->str(rt));
    s.keep_files = true;
    // The open files stay open, but their buffers were in the heap the next
    // program starts afresh.
    rt.files.drop_buffers();
    const auto& view = rt.ds;
    for (const Program::CommonVariable& v : rt.program->common) {
        CommonValue value;
        value.type = v.type;
        if (v.type == Type::string) {
            value.text = rt.load_string(v.offset);
        } else {
            for (std::uint16_t i = 0; i < size_of(v.type); ++i)
                value.text += static_cast<char>(view->memory().read8(view->segment(), static_cast<std::uint16_t>(v.offset + i)));
        }
        s.common.push_back(std::move(value));
    }
    throw s;
}

void pass_common(Runtime& rt, const std::vector<CommonValue>& values) {
    const auto& common = rt.program->common;
    const std::size_t n = std::min(values.size(), common.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (values[k].type != common[k].type) fail(type_mismatch);
        if (common[k].type == Type::string) {
            rt.store_string(common[k].offset, values[k].text);
            continue;
        }
        for (std::size_t i = 0; i < values[k].text.size(); ++i)
            rt.ds->memory().write8(rt.ds->segment(), static_cast<std::uint16_t>(common[k].offset + i),
                                   static_cast<std::uint8_t>(values[k].text[i]));
    }
}

}  // namespace qbcall::host::basic
