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
// the current drive (a name without an extension gets .BAS), and read as
// program files are, UTF-8 or code page 437; the program's $INCLUDEs are
// looked for as the first program's are.
#include "host/basic/code/programs.hpp"

#include <algorithm>

#include "host/basic/code/nodes.hpp"
#include "host/basic/code/records.hpp"
#include "host/source_files.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {

// The program text of a file RUN or CHAIN names, read through DOS.
ProgramSwitch load(Runtime& rt, const std::string& given) {
    std::string name = given;
    const auto base = name.find_last_of("\\/:");
    if (name.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) name += ".BAS";
    if (name.empty() || name.size() > 127 || name.find('\0') != std::string::npos) fail(Error::bad_file_name);
    ProgramSwitch s;
    if (rt.program->loader) s.loader = *rt.program->loader;
    std::optional<IncludedFile> file;
    try {
        file = read_dos_source(*rt.machine, name);
    } catch (const IncludeError& e) {
        if (!e.where()) fail(Error::bad_file_name);
        // A character with no code: the program's text is at fault, as in a syntax error.
        SyntaxError fault(Pos{0, e.where()->line, e.where()->column}, e.what());
        fault.set_file(name);
        fault.set_source_line(e.where()->line_text);
        throw fault;
    }
    if (!file) fail(Error::file_not_found);
    s.source = std::move(file->text);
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

std::string layout_of(Type type, const Shape& shape) {
    if (shape.record != nullptr) {
        std::string r = "{";
        for (const Field& f : shape.record->fields()) {
            if (r.size() > 1) r += ',';
            r += layout_of(f.type, f.shape);
        }
        return r + '}';
    }
    std::string r(1, suffix_of(type));
    if (shape.length != 0) r += '*' + std::to_string(shape.length);
    return r;
}

namespace {

std::string read_bytes(Runtime& rt, FarAddress at, std::size_t count) {
    std::string bytes(count, '\0');
    rt.vars.memory().read_block(at.segment, at.offset,
                                {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

void write_bytes(Runtime& rt, FarAddress at, std::string_view bytes) {
    rt.vars.memory().write_block(at.segment, at.offset,
                                 {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

CommonValue value_of(Runtime& rt, const Program::CommonVariable& v) {
    CommonValue value;
    value.type = v.type;
    value.layout = layout_of(v.type, v.shape);
    value.array = v.array;
    if (!v.array) {
        if (v.type == Type::string && v.shape.length == 0)
            value.text = rt.load_string(v.offset);
        else
            value.text = read_bytes(rt, {rt.segment, v.offset}, storage_size(v.type, v.shape));
        return value;
    }
    const ArrayDesc& a = rt.global_arrays[v.array_index];
    if (!a.allocated) return value;
    value.dimensioned = true;
    value.dims = a.dims;
    value.lower = a.lower;
    value.count = a.count;
    if (a.type == Type::string) {
        for (std::uint32_t i = 0; i < a.elements(); ++i)
            value.texts.push_back(rt.load_string(static_cast<std::uint16_t>(a.data + 4 * i)));
    } else {
        value.text = read_bytes(rt, {a.segment, a.data}, a.bytes());
    }
    return value;
}

// An array CHAIN brought: made with the shape it had (an array the program
// dimensioned before its COMMON must have that shape already) and filled.
void pass_array(Runtime& rt, const Program::CommonVariable& v, const CommonValue& value) {
    if (!value.dimensioned) return;
    ArrayDesc& a = rt.global_arrays[v.array_index];
    if (a.allocated) {
        if (a.dims != value.dims) fail(Error::type_mismatch);
        for (int d = 0; d < a.dims; ++d)
            if (a.count[static_cast<std::size_t>(d)] != value.count[static_cast<std::size_t>(d)])
                fail(Error::type_mismatch);
    } else {
        ArrayDesc shape;
        shape.type = v.shape.plain() ? v.type : Type::record;
        shape.element_size = storage_size(v.type, v.shape);
        shape.dims = value.dims;
        shape.lower = value.lower;
        shape.count = value.count;
        allocate_array(rt, shape);
        a = shape;
    }
    if (a.type == Type::string) {
        for (std::size_t i = 0; i < value.texts.size() && i < a.elements(); ++i)
            rt.store_string(static_cast<std::uint16_t>(a.data + 4 * i), value.texts[i]);
        return;
    }
    write_bytes(rt, {a.segment, a.data}, std::string_view(value.text).substr(0, a.bytes()));
}

}  // namespace

void ChainStmt::exec(Runtime& rt) {
    ProgramSwitch s = load(rt, file->str(rt));
    s.keep_files = true;
    // The open files stay open, but their buffers were in the heap the next
    // program starts afresh.
    rt.files.drop_buffers();
    for (const Program::CommonVariable& v : rt.program->common) s.common.push_back(value_of(rt, v));
    // The FIELD buffers of the files that stay open are this program's
    // bytes, which the next program's variables take over: GET and PUT
    // without a variable must not reach them there.
    for (BasicFile& f : rt.files.files) {
        f.field_buffer = 0;
        f.field_size = 0;
    }
    throw s;
}

void pass_common(Runtime& rt, const std::vector<CommonValue>& values) {
    const auto& common = rt.program->common;
    const std::size_t n = std::min(values.size(), common.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Program::CommonVariable& v = common[k];
        const CommonValue& value = values[k];
        // Nothing of the new program has run yet: an error here is the
        // error of the COMMON item the value does not fit.
        try {
            if (value.type != v.type || value.array != v.array || value.layout != layout_of(v.type, v.shape))
                fail(Error::type_mismatch);
            if (v.array)
                pass_array(rt, v, value);
            else if (v.type == Type::string && v.shape.length == 0)
                rt.store_string(v.offset, value.text);
            else
                write_bytes(rt, {rt.segment, v.offset}, value.text);
        } catch (...) {
            rt.error_located = true;
            rt.error_pos = v.pos;
            throw;
        }
    }
}

}  // namespace qbcall::host::basic
