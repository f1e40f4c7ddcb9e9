// The compiled form of a program and the machine state it runs on.
//
// A program compiles to one flat list of statements (module level first,
// then each SUB and FUNCTION), each holding trees of pre-resolved expression
// nodes. Every variable reference is already an offset: module-level and
// STATIC variables at a fixed offset in the data segment, locals at a fixed
// offset from the current frame's base, parameters through the frame's list
// of addresses. Nothing is looked up by name while the program runs.
//
// Control flow is by statement index: jumps set the program counter; a SUB
// or FUNCTION call runs the statement loop recursively until the procedure
// returns.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/basic/lang/types.hpp"
#include "host/basic/run/console.hpp"
#include "host/basic/run/events.hpp"
#include "host/basic/run/far_heap.hpp"
#include "host/basic/run/files.hpp"
#include "host/basic/run/graphics.hpp"
#include "host/basic/run/node_arena.hpp"
#include "host/basic/run/raster.hpp"
#include "host/basic/run/record_types.hpp"
#include "host/basic/run/sound.hpp"
#include "host/caller.hpp"

namespace qbcall::host::basic {

struct Runtime;

// Conversions with BASIC's rounding (half to even) and overflow.
std::int32_t round_to_integer(double v);  // INTEGER range
std::int32_t round_to_long(double v);     // LONG range
inline std::int32_t check_integer(std::int32_t v) {
    if (v < -32768 || v > 32767) fail(Error::overflow);
    return v;
}
inline std::int32_t check_long(std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) fail(Error::overflow);
    return static_cast<std::int32_t>(v);
}
// A real result as its type holds it: "Overflow" past the type's range,
// "Illegal function call" for what is not a number.
inline double check_real(double v, Type t) {
    if (t == Type::single) {
        const float f = static_cast<float>(v);
        if (!std::isfinite(f)) [[unlikely]]
            fail(std::isnan(f) ? Error::illegal_function_call : Error::overflow);
        return f;
    }
    if (!std::isfinite(v)) [[unlikely]]
        fail(std::isnan(v) ? Error::illegal_function_call : Error::overflow);
    return v;
}

// An expression. The compiler types every node statically and converts
// between types with explicit nodes, so a node is only asked for its own
// kind of value: whole numbers (INTEGER, LONG) as int32, reals as double,
// strings as text.
struct Node {
    Type type = Type::integer;
    // A leaf the nodes above read in place, without calling it: a constant,
    // or a variable at a fixed offset of the data segment (leaf_offset).
    // Everything else is `none` and answers through its virtual functions.
    // A module-level string variable is a leaf too: its descriptor at
    // leaf_offset, its text read where it lies (view_of).
    enum class Leaf : std::uint8_t {
        none,
        whole_constant,
        real_constant,
        integer,
        long_,
        single,
        double_,
        string_
    };
    Leaf leaf = Leaf::none;
    std::uint16_t leaf_offset = 0;
    std::uint16_t depth = 1;                     // height of the tree below, bounded by the compiler
    bool in_arena = NodeArena::made_here(this);  // made in the program's arena (node_arena.hpp)
    // A leaf that every use of its value shares (shared_leaf): deleting one
    // use leaves it be; its bytes go with the arena (such a leaf holds
    // nothing that needs its destructor).
    bool shared = false;
    // A node keeps no place in the text: an error is located at its
    // statement, and the builder reports its own with the positions it is
    // handed. `pos` takes what is assigned to it and keeps nothing, so
    // code that sets it still builds; reading it as a Pos does not.
    struct NoPos {
        NoPos& operator=(const Pos&) { return *this; }
    };
    [[no_unique_address]] NoPos pos;
    Node() = default;
    explicit Node(Type t) : type(t) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    static void* operator new(std::size_t bytes) { return NodeArena::make(bytes); }
    static void operator delete(void* p) { NodeArena::unmake(p); }
    void operator delete(Node* p, std::destroying_delete_t) {
        if (p->shared) return;
        const bool heap = !p->in_arena;
        p->~Node();
        if (heap) ::operator delete(static_cast<void*>(p));
    }
    virtual std::int32_t whole(Runtime&);
    virtual double real(Runtime&);
    virtual std::string str(Runtime&);
    // A string's text without a copy where it has one to show: a variable's
    // where it lies in the data segment, a constant's own. Else the value is
    // made in `scratch`. A view into the data segment holds until the next
    // string assignment (which may compact the string space), so it is used
    // at once, or copied before anything that is not quiet runs.
    virtual std::string_view view(Runtime& rt, std::string& scratch);
    // A whole-number condition's truth (nonzero), which a comparison gives
    // without making its -1 or 0 first.
    virtual bool truth(Runtime& rt) { return whole(rt) != 0; }
    // Constant folding and argument passing ask these.
    virtual bool is_constant() const { return false; }
    // Evaluating it only reads variables and constants: no call, no
    // built-in, nothing that reaches the machine's devices or the screen.
    virtual bool quiet() const { return false; }
};
using NodePtr = std::unique_ptr<Node>;

// A leaf node of class T for a key that says all it is (its class and type
// in `kind`, its value or slot in `value`): while compiling, one node made
// once in the program's arena and given to every use; otherwise a node of
// its own. T must hold nothing that needs its destructor, and no use may
// change it.
template <class T, class... Args>
std::unique_ptr<T> shared_leaf(std::uint64_t kind, std::uint64_t value, Args&&... args) {
    static_assert(std::is_trivially_destructible_v<Pos>);
    NodeArena* arena = NodeArena::current();
    if (arena == nullptr) return std::make_unique<T>(std::forward<Args>(args)...);
    if (void* made = arena->shared(kind, value)) return std::unique_ptr<T>(static_cast<T*>(made));
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    made->shared = true;
    arena->share(kind, value, static_cast<void*>(made.get()));
    return made;
}

// Where a value lies in the machine's memory. Variables, descriptors and
// near arrays are in the data segment; the elements of dynamic numeric
// arrays in far blocks of conventional memory.
struct FarAddress {
    std::uint16_t segment;
    std::uint16_t offset;
};

// A variable, array element or parameter: something with an address.
// address() is its offset in the data segment, for what is always there
// (strings, what a call passes by reference); far_address() is where it
// lies, for loads and stores that may reach a far array.
struct LValue : Node {
    using Node::Node;
    virtual std::uint16_t address(Runtime&) = 0;
    virtual FarAddress far_address(Runtime& rt);
    // Stores a number of the variable's type class (whole or real), with
    // BASIC's range checks; the address is worked out after the value, as
    // the assignment's order has it.
    virtual void set_whole(Runtime& rt, std::int32_t v);
    virtual void set_real(Runtime& rt, double v);
    // Stores a string: through the descriptor at the address, or into the
    // bytes of a STRING * n (records.hpp).
    virtual void store_text(Runtime& rt, std::string_view text);
};
using LValuePtr = std::unique_ptr<LValue>;

struct Stmt {
    Pos pos;
    bool in_arena = NodeArena::made_here(this);  // made in the program's arena (node_arena.hpp)
    Stmt() = default;
    virtual ~Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    virtual void exec(Runtime&) = 0;
    QBCALL_ARENA_MADE(Stmt)
};
using StmtPtr = std::unique_ptr<Stmt>;

// An array's shape and storage; kept on the host side, the elements in the
// data segment.
struct ArrayDesc {
    static constexpr int max_dims = 8;
    std::uint16_t segment = 0;  // where the elements are: the data segment, or a far block of their own
    std::uint16_t data = 0;     // offset of the first element in that segment
    std::uint16_t element_size = 2;
    Type type = Type::integer;
    std::uint8_t dims = 0;
    bool allocated = false;
    std::array<std::int32_t, max_dims> lower{};
    std::array<std::int32_t, max_dims> count{};
    // Counts multiply in 64 bits and stop growing past 4 Gi, so a shape too
    // big for any segment can never wrap round to a small one. An allocated
    // array holds at most 64 KiB, so its element count fits 32 bits.
    std::uint64_t elements() const {
        std::uint64_t n = 1;
        for (int i = 0; i < dims; ++i) {
            n *= static_cast<std::uint64_t>(count[static_cast<std::size_t>(i)]);
            if (n > max_elements) return max_elements;
        }
        return n;
    }
    std::uint64_t bytes() const { return elements() * element_size; }
    static constexpr std::uint64_t max_elements = std::uint64_t{1} << 32;

    // What the element nodes of a(j) and a(j + k) read (vector_elements.cpp):
    // the host bytes of the first element and the number of elements there,
    // set by settle() wherever an array is made or freed. The count is 0,
    // and every subscript goes the general way, while the array is not
    // dimensioned, has more than one dimension, or has bytes that would wrap
    // round its segment's end or the top of the 1 MiB.
    std::uint8_t* vector_first = nullptr;
    std::uint32_t vector_count = 0;
    void settle(std::uint8_t* memory_bytes) {
        const std::uint64_t end = std::uint64_t{data} + bytes();
        const std::uint64_t linear = machine::linear(segment, data);
        const bool flat =
            allocated && dims == 1 && end <= 0x10000u && linear + bytes() <= machine::memory_size;
        vector_first = flat ? memory_bytes + linear : nullptr;
        vector_count = flat ? static_cast<std::uint32_t>(count[0]) : 0;
    }
};

// The element count of one dimension, lower to upper bound: at most 65536,
// as a 16-bit subscript allows; BASIC error 9 otherwise.
std::int32_t dimension_count(std::int64_t lower, std::int64_t upper);

// Where a scalar lives.
enum class Scope : std::uint8_t { global, local, param };

// An array as the compiled code names it: its scope, its index among the
// scope's arrays, its element type.
struct ArrayRef {
    Scope scope = Scope::global;
    std::uint16_t index = 0;
    Type type = Type::integer;
    Shape shape{};  // elements of STRING * n or of a record type
    ArrayDesc& get(Runtime& rt) const;
};

struct Procedure {
    std::string name;
    bool is_function = false;
    Type result_type = Type::single;
    struct Param {
        std::string name;
        Type type;
        bool is_array;
        bool by_value = false;     // DECLARE ... BYVAL: the value itself is pushed
        bool typed_by_as = false;  // n AS INTEGER: the name has that type in the body without a suffix
        Shape shape{};             // p AS a record type
        bool any = false;          // DECLARE ... AS ANY: an argument of any type goes by reference
    };
    // DEF FN: the parameters are its own, passed by value; every other name
    // in its body is the module's.
    bool is_def_fn = false;
    std::vector<Param> params;
    std::size_t entry = 0;
    bool defined = false;
    std::uint16_t frame_size = 0;
    std::uint16_t result_offset = 0;           // FUNCTION: its value, frame relative
    bool result_static = false;                // ... or at a fixed offset (STATIC FUNCTION)
    std::vector<std::uint16_t> local_strings;  // descriptors to free on return
    std::size_t local_arrays = 0;
    Pos pos;
};

// A short list kept inside its owner, longer ones on the heap: every
// procedure call makes its list of parameters, and nearly all have a few.
template <class T, std::size_t Inline>
class ShortList {
public:
    void resize(std::size_t n) {
        size_ = n;
        if (n > Inline) heap_.assign(n, T{});
    }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return const_cast<ShortList*>(this)->data()[i]; }

private:
    T* data() { return size_ > Inline ? heap_.data() : inline_.data(); }
    std::size_t size_ = 0;
    std::array<T, Inline> inline_;
    std::vector<T> heap_;
};

struct Frame {
    const Procedure* proc = nullptr;
    std::uint16_t base = 0;
    ShortList<std::uint16_t, 8> params;     // addresses of by-reference parameters
    ShortList<ArrayDesc*, 8> array_params;  // arrays passed as a()
    std::vector<ArrayDesc> arrays;          // arrays DIMmed in the procedure
    std::size_t gosub_depth = 0;
};

// Thrown by END, STOP and SYSTEM: the run ends normally.
struct ProgramEnd {};

class IncludeLoader;

struct Program {
    // The nodes and statements, made while compiling (first, so it goes last).
    NodeArena nodes;
    std::vector<std::string> files;
    // The text of each file, for the line a message shows.
    std::vector<std::unique_ptr<const std::string>> texts;
    // What it was compiled with: a program RUN or CHAIN starts finds its
    // $INCLUDE files the same way.
    std::shared_ptr<const IncludeLoader> loader;
    std::vector<StmtPtr> code;
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::size_t global_arrays = 0;
    std::vector<std::pair<std::uint16_t, ArrayDesc>>
        static_arrays;  // module arrays of fixed shape, allocated at start
    std::uint16_t globals_end = 0;
    // The constant area: the constants that CALLs pass to the library, laid
    // out after the module's variables as a compiled program has them in
    // DGROUP (a number's bytes; a string's descriptor, then its text). Its
    // bytes are written there whenever the data is laid out (a run, CLEAR),
    // and a constant that the routine may write is written again before
    // each call, so the literal is the same at every pass.
    std::uint16_t constants_at = 0;
    std::vector<std::uint8_t> constants;
    std::uint16_t data_start = 0;

    // The items of the DATA statements in the order of the text, and where
    // each DATA statement's items begin (the index of the statement that
    // follows it in the code, the index of its first item), for RESTORE.
    struct DataItem {
        std::string text;
        bool quoted = false;
    };
    std::vector<DataItem> data;
    std::vector<std::pair<std::size_t, std::size_t>> data_marks;
    // The COMMON variables in the order of the text: what CHAIN passes on.
    struct CommonVariable {
        Type type = Type::integer;
        std::uint16_t offset = 0;  // a scalar's place among the module's variables
        Shape shape{};             // STRING * n, a record (of the elements, for an array)
        bool array = false;        // name(): the module's array global_arrays[array_index]
        std::uint16_t array_index = 0;
        Pos pos{};  // the name in its COMMON statement
    };
    std::vector<CommonVariable> common;
    // Numbered lines: the index of each one's first statement and its number, for ERL.
    std::vector<std::pair<std::size_t, std::uint32_t>> line_numbers;
    // The TYPEs, in the order defined; nodes point at them.
    std::vector<std::unique_ptr<RecordType>> records;
};

// Thrown when a run has executed its RunLimits::statements.
struct StatementLimitReached {};

struct Runtime {
    Runtime(host::Caller& caller, const Program& program);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    host::Caller* caller;
    host::DataSegment* ds;
    machine::Machine* machine;
    const Program* program;
    host::SegmentView vars;  // the data segment's variables
    std::uint16_t segment;
    Console console;
    Graphics graphics;
    FarHeap far_heap;
    FileTable files;
    Music music;
    Events events;
    DrawPen draw_pen;  // DRAW's colour, scale and angle, kept from one DRAW to the next
    // Runs another program's text in this machine until it ends, as the
    // command interpreter SHELL starts runs a .BAS file: a fault of that
    // program is shown on the screen as a compiled program shows it, and an
    // ending of the whole run (the key script used up, Ctrl-Break, a limit)
    // goes on up as its exception. Only the front door can compile, so it
    // sets this; a run-time made without it runs no program of its own.
    std::function<void(Runtime&, std::string_view text, const std::string& name)> run_nested;

    std::size_t pc = 0;
    bool returning = false;  // set by the end of a procedure, cleared by its caller
    Frame module_frame;
    Frame* frame = &module_frame;
    std::vector<ArrayDesc> global_arrays;
    std::vector<std::size_t> gosubs;
    int depth = 0;
    std::uint64_t statement_limit = 0;  // 0: none; else StatementLimitReached after that many
    std::uint64_t statements = 0;
    bool error_located = false;
    Pos error_pos;

    // Error trapping: ON ERROR GOTO's handler, the error being handled and
    // the statement RESUME goes back to.
    static constexpr std::size_t no_handler = static_cast<std::size_t>(-1);
    std::size_t error_handler = no_handler;
    bool handling_error = false;
    int err = 0;
    std::uint32_t erl = 0;
    std::size_t resume_at = 0;
    bool trap(const BasicError& e);

    std::uint16_t def_seg;
    std::string command_line;  // PSP:0080h as the program started (COMMAND$)
    std::string key_rest;
    std::size_t data_pos =
        0;  // the next DATA item READ takes  // the scan code of an extended key INPUT$ has read half of
    std::uint32_t rnd_seed = 0x50000;
    double last_rnd = 0;

    // The data segment's host bytes, for the offsets the compiler fixed
    // (module-level variables, FOR's slots): the run is only made on a data
    // segment whose 64 KiB and 8 bytes past them lie below the top of the
    // 1 MiB, and the compiler places variables well below FFF8h, so such a
    // value never wraps and is read and written with no check at all.
    std::uint8_t* fixed_base = nullptr;
    // The first byte of the machine's 1 MiB, for the element paths that
    // have checked their bytes lie below the top themselves.
    std::uint8_t* memory_bytes = nullptr;
    template <class T>
    T fixed(std::uint16_t a) const {
        T v;
        std::memcpy(&v, fixed_base + a, sizeof v);
        return v;
    }
    template <class T>
    void set_fixed(std::uint16_t a, T v) const {
        std::memcpy(fixed_base + a, &v, sizeof v);
    }
    void store_fixed_whole(std::uint16_t a, Type t, std::int32_t v) const {
        if (t == Type::integer)
            set_fixed(a, static_cast<std::int16_t>(check_integer(v)));
        else
            set_fixed(a, v);
    }

    // Typed access to variables by offset, through the data segment's view.
    std::int16_t get16(std::uint16_t a) const { return vars.integer(a); }
    void set16(std::uint16_t a, std::int16_t v) const { vars.set_integer(a, v); }
    std::int32_t get32(std::uint16_t a) const { return vars.long_(a); }
    void set32(std::uint16_t a, std::int32_t v) const { vars.set_long(a, v); }
    float getf(std::uint16_t a) const { return vars.single(a); }
    void setf(std::uint16_t a, float v) const { vars.set_single(a, v); }
    double getd(std::uint16_t a) const { return vars.double_(a); }
    void setd(std::uint16_t a, double v) const { vars.set_double(a, v); }

    // Loads and stores by type, with BASIC's conversions and range checks.
    std::int32_t load_whole(std::uint16_t a, Type t) const {
        return t == Type::integer ? get16(a) : get32(a);
    }
    double load_real(std::uint16_t a, Type t) const { return t == Type::single ? getf(a) : getd(a); }
    void store_whole(std::uint16_t a, Type t, std::int32_t v) const {
        if (t == Type::integer)
            set16(a, static_cast<std::int16_t>(check_integer(v)));
        else
            set32(a, v);
    }
    void store_whole_from_real(std::uint16_t a, Type t, double v);
    void store_real(std::uint16_t a, Type t, double v) const {
        if (t == Type::single)
            setf(a, static_cast<float>(check_real(v, Type::single)));
        else
            setd(a, check_real(v, Type::double_));
    }
    // The same anywhere in memory: the data segment's view, or a far one.
    host::SegmentView view_of(std::uint16_t seg) const {
        return seg == segment ? vars : host::SegmentView(vars.memory(), seg);
    }
    std::int32_t load_whole(FarAddress a, Type t) const {
        if (a.segment == segment) [[likely]]
            return load_whole(a.offset, t);
        return load_far_whole(a, t);
    }
    double load_real(FarAddress a, Type t) const {
        if (a.segment == segment) [[likely]]
            return load_real(a.offset, t);
        return load_far_real(a, t);
    }
    std::int32_t load_far_whole(FarAddress a, Type t) const;
    double load_far_real(FarAddress a, Type t) const;
    void store_whole(FarAddress a, Type t, std::int32_t v) {
        if (a.segment == segment) [[likely]]
            return store_whole(a.offset, t, v);
        store_far_whole(a, t, v);
    }
    void store_whole_from_real(FarAddress a, Type t, double v);
    void store_real(FarAddress a, Type t, double v) {
        if (a.segment == segment) [[likely]]
            return store_real(a.offset, t, v);
        store_far_real(a, t, v);
    }
    void store_far_whole(FarAddress a, Type t, std::int32_t v);
    void store_far_real(FarAddress a, Type t, double v);
    void store_string(std::uint16_t descriptor, std::string_view text) { ds->assign(descriptor, text); }
    std::string load_string(std::uint16_t descriptor) const { return ds->text(descriptor); }
    // The text where it lies when it does not wrap round the segment's end
    // (a descriptor a program has POKEd may say anything), else a copy.
    std::string_view string_view(std::uint16_t descriptor, std::string& scratch) const {
        const std::uint16_t length = vars.string_length(descriptor);
        if (const char* text = vars.text(vars.string_offset(descriptor), length)) [[likely]]
            return {text, length};
        return string_copy(descriptor, scratch);
    }
    // The same for a descriptor at an offset the compiler fixed.
    std::string_view fixed_string_view(std::uint16_t descriptor, std::string& scratch) const {
        const auto length = fixed<std::uint16_t>(descriptor);
        if (const char* text = vars.text(fixed<std::uint16_t>(static_cast<std::uint16_t>(descriptor + 2)),
                                         length)) [[likely]]
            return {text, length};
        return string_copy(descriptor, scratch);
    }
    // The text copied into `scratch`, for one that wraps round the segment.
    std::string_view string_copy(std::uint16_t descriptor, std::string& scratch) const;
    // A temporary copy of a value in the data segment, as BASIC makes for an
    // argument that is not a variable. The caller releases a string one.
    std::uint16_t store_temporary(Type t, Node& value);
    // Writes `bytes` of the program's constant area at `at` (an offset in
    // the data segment within it) from the program's image: all of it after
    // a lay-out, one constant before a call that may write it.
    void write_constants(std::uint16_t at, std::uint16_t bytes) {
        std::memcpy(fixed_base + at, program->constants.data() + (at - program->constants_at), bytes);
    }
    void write_constants() {
        if (!program->constants.empty())
            write_constants(program->constants_at, static_cast<std::uint16_t>(program->constants.size()));
    }

    // An argument passed by reference: its own offset when it lies in the
    // data segment. An element of a far array is copied to a temporary on
    // the stack and `copy` says where from; copy_back() puts what the callee
    // left there back into the element, as QuickBASIC passes such elements.
    struct FarCopy {
        FarAddress far{0, 0};
        std::uint16_t near = 0;
        std::uint16_t bytes = 0;  // 0: no copy was made
    };
    std::uint16_t by_reference(LValue& v, FarCopy& copy);
    void copy_back(const FarCopy& copy);

    // Runs statements from pc until the current procedure returns.
    void execute();
    // Makes the program's variables and runs it from statement `first`;
    // `prepare` runs between the two (CHAIN's COMMON values).
    void run(std::size_t first = 0, const std::function<void(Runtime&)>& prepare = {});
};

// `text` copied into `scratch` unless it is there already: a view made to
// outlive code that may move the texts of strings.
std::string_view keep_text(std::string_view text, std::string& scratch);

// Number texts as PRINT and STR$ write them.
std::string format_number(double v, Type t);
double parse_val(std::string_view text);

}  // namespace qbcall::host::basic
