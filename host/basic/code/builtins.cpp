// The built-in functions.

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "host/basic/code/language.hpp"
#include "host/basic/code/memory.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/code/records.hpp"

namespace qbcall::host::basic {

namespace {

using Call = BuiltinCall;

// Defines built-in functions as BuiltinCode constants, each holding the functions that compute its
// value as a whole number, a real or a string. Some string functions also offer a view, which
// avoids a copy, and some offer a shortcut that replaces the compiled call with a smaller node.
// Ordinary arguments arrive in the call's args, variables passed by reference in refs and an array
// in array. Since a view may point straight at a variable's text, the order of evaluation matters:
// text read first is copied if a later argument could move it. Seed, pending keys and error state
// live in Runtime between calls.
[[gnu::always_inline]] inline std::int32_t whole_arg(Runtime& rt, const Call& c, std::size_t k,
                                                     std::int32_t fallback) {
    // The slot is tested for null as well as for being there, because an optional argument may
    // leave an empty slot ahead of others, as INSTR's start does.
    return k < c.args.size() && c.args[k] ? whole_of(*c.args[k], rt) : fallback;
}

// Asking a node for the wrong kind of value is avoided by testing its type first. STR$ and SGN
// share this, as they take a number of whichever type.
double number_arg(Runtime& rt, const NodePtr& n) {
    return is_whole(n->type) ? n->whole(rt) : n->real(rt);
}

std::int32_t as_integer_result(std::int32_t v) {
    // Going through the unsigned type keeps the low 16 bits, and the signed one reads them as an
    // INTEGER: 65535 becomes -1, while 32767 stays as it is.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::string radix(std::int32_t v, unsigned base) {
    // Negative INTEGERs print as their 16-bit pattern, LONGs as 32-bit.
    std::uint32_t u = v < 0 && v >= -32768 ? static_cast<std::uint16_t>(v) : static_cast<std::uint32_t>(v);
    std::string s;
    // Testing at the bottom gives 0 its single digit. For 64 in base 8 the remainders are 0, 0 and
    // 1, which the reversal turns into 100.
    do {
        s += "0123456789ABCDEF"[u % base];
        u /= base;
    } while (u != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

// The first argument's text, as a view that holds while the others are
// evaluated.
// (Inline into each string function: the call would cost more than it does.)
[[gnu::noinline]] void classify_rest(Call& c) {
    // The answer is stored in the call and worked out once, so later evaluations only test it.
    // Argument 0 is the source itself and is left out; a single argument that is not quiet is
    // enough to demand a copy.
    c.rest = Call::Rest::quiet;
    for (std::size_t k = 1; k < c.args.size(); ++k)
        if (c.args[k] && !c.args[k]->quiet()) c.rest = Call::Rest::general;
}

// The returned view may point into keep, so the caller's buffer must outlive it and must not be
// reused while the view is in use.
[[gnu::always_inline]] inline std::string_view source_text(Runtime& rt, Call& c, std::string& keep) {
    if (c.rest == Call::Rest::unknown) [[unlikely]]
        classify_rest(c);
    const std::string_view s = view_of(*c.args[0], rt, keep);
    // With quiet arguments the text can be used where it lies. Otherwise it goes into keep now,
    // before the caller evaluates the rest.
    return c.rest == Call::Rest::quiet ? s : keep_text(s, keep);
}

// The slot must be filled, since it is read without a test. Zero is allowed and leads to an empty
// string.
[[gnu::always_inline]] inline std::int32_t count_arg(Runtime& rt, const Call& c, std::size_t k) {
    const std::int32_t n = whole_of(*c.args[k], rt);
    if (n < 0 || n > 32767) fail(Error::illegal_function_call);
    return n;
}

// LEFT$, RIGHT$ and MID$ as views of their source (or of `keep`, where the
// source had to be kept); their string results are copies of these.
std::string_view left_view(Runtime& rt, Call& c, std::string& keep) {
    const std::string_view s = source_text(rt, c, keep);
    // The view's substr cuts a count that is too long, so 9 characters of HELLO are just HELLO.
    return s.substr(0, static_cast<std::size_t>(count_arg(rt, c, 1)));
}

std::string_view right_view(Runtime& rt, Call& c, std::string& keep) {
    const std::string_view s = source_text(rt, c, keep);
    // Without the cut, a count above the length would make s.size() - k wrap to a huge position,
    // and substr would throw. A count of 0 starts at the end and gives an empty view.
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(count_arg(rt, c, 1)), s.size());
    return s.substr(s.size() - k);
}

std::string_view mid_view(Runtime& rt, Call& c, std::string& keep) {
    const std::string_view s = source_text(rt, c, keep);
    const std::int32_t start = whole_of(*c.args[1], rt);
    const std::int32_t n = whole_arg(rt, c, 2, 32767);
    // Start and count have both been evaluated by now, so an error raised inside either comes
    // before this one.
    if (start < 1 || start > 32767 || n < 0 || n > 32767) fail(Error::illegal_function_call);
    const auto from = static_cast<std::size_t>(start - 1);
    // Past this line at least one character remains, which keeps the subtraction below from
    // wrapping. For HELLO with start 2 and count 3, from is 1 and min(3, 4) gives the view ELL.
    if (from >= s.size()) return {};
    return {s.data() + from, std::min(static_cast<std::size_t>(n), s.size() - from)};
}

// CHR$ as a view of one of every character, kept here.
constexpr auto every_character = [] {
    // The array is built at compile time and lasts for the whole run, so a view into it cannot
    // dangle and needs no scratch buffer.
    std::array<char, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i);
    return all;
}();

std::string_view character(std::int32_t ch) {
    // This check guards the index below, so it must come first.
    if (ch < 0 || ch > 255) fail(Error::illegal_function_call);
    return {&every_character[static_cast<std::size_t>(ch)], 1};
}

std::string_view chr_view(Runtime& rt, Call& c, std::string&) {
    return character(whole_of(*c.args[0], rt));
}

// CHR$(n) as a node of its own: the view with no call through the rule.
struct Character final : Node {
    // The node owns the argument taken from the call and evaluates it afresh each time.
    NodePtr code;
    explicit Character(NodePtr n) : Node(Type::string), code(std::move(n)) {}
    std::string_view view(Runtime& rt, std::string&) override { return character(whole_of(*code, rt)); }
    std::string str(Runtime& rt) override { return std::string(character(whole_of(*code, rt))); }
};

// This moves the argument out of the call, so the call can't be evaluated afterwards and the new
// node has to take its place. It fits every CHR$ and never returns null.
NodePtr character_shortcut(Call& c) {
    return std::make_unique<Character>(std::move(c.args[0]));
}

// LEN of a module-level string variable: its descriptor's length word.
struct VariableLength final : Node {
    // This is the offset of the descriptor, not of the text. The length is read from there at each
    // evaluation, so it follows later assignments to the variable.
    std::uint16_t descriptor;
    explicit VariableLength(std::uint16_t d) : Node(Type::integer), descriptor(d) {}
    std::int32_t whole(Runtime& rt) override { return rt.fixed<std::uint16_t>(descriptor); }
};

NodePtr length_shortcut(Call& c) {
    // LEN of a variable that is not a variable-length string is its size,
    // known now: a record's, a STRING * n's, a number's bytes.
    if (auto* v = dynamic_cast<LValue*>(c.args[0].get()); v && (v->type != Type::string || located(*v)))
        return std::make_unique<ConstWhole>(Type::integer, variable_size(*v));
    // An expression or another string that is not such a leaf gets null and stays with the general
    // LEN. The argument is only looked at, never moved, so the call is still whole in that case.
    if (c.args[0]->leaf != Node::Leaf::string_) return nullptr;
    return std::make_unique<VariableLength>(c.args[0]->leaf_offset);
}

// Makes a string function out of a view function, so the two forms of LEFT$, RIGHT$, MID$ and CHR$
// can't drift apart. The view may point into the local keep, so it is copied into a string before
// returning. Taking View as a template argument leaves a plain function pointer that fits the str
// field.
template <std::string_view (*View)(Runtime&, Call&, std::string&)>
std::string copied(Runtime& rt, Call& c) {
    std::string keep;
    return std::string(View(rt, c, keep));
}

// The text is taken by value and changed in place. Only the letters A to Z are affected, 32 codes
// apart between the cases; accented characters stay as they are.
std::string case_changed(std::string s, bool to_upper) {
    for (char& ch : s) {
        if (to_upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (!to_upper && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    }
    return s;
}

// LBOUND and UBOUND share the dimension check, with dimension 1 when none is given. A lower bound
// of 5 with 3 elements gives an upper bound of 5 + 3 - 1 = 7.
std::int32_t array_bound(Runtime& rt, const Call& c, bool upper) {
    const ArrayDesc& a = c.array.get(rt);
    const std::int32_t d = whole_arg(rt, c, 1, 1);
    if (!a.allocated || d < 1 || d > a.dims) fail(Error::subscript_out_of_range);
    const auto i = static_cast<std::size_t>(d - 1);
    return upper ? a.lower[i] + a.count[i] - 1 : a.lower[i];
}

// The built-in functions, grouped by what they work on.
}  // namespace

// ---- strings
// The string functions read their source where it lies (a view), kept
// as a copy only when an argument evaluated after it could move it.
const BuiltinCode builtin_LEN{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
                                  // The buffer must be declared outside the view's expression, as
                                  // the view may lie in it until size is read.
                                  std::string keep;
                                  return static_cast<std::int32_t>(view_of(*c.args[0], rt, keep).size());
                              },
                              .shortcut = length_shortcut};

const BuiltinCode builtin_LEFT_S{.str = copied<left_view>, .view = left_view};

const BuiltinCode builtin_RIGHT_S{.str = copied<right_view>, .view = right_view};

const BuiltinCode builtin_MID_S{.str = copied<mid_view>, .view = mid_view};

const BuiltinCode builtin_INSTR{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    const std::int32_t start = whole_arg(rt, c, 0, 1);
    std::string keep_hay, keep_needle;
    std::string_view hay = c.args[1]->view(rt, keep_hay);
    // The text searched must survive the evaluation of the needle, so it is copied unless that
    // argument is quiet. The needle is read last and needs no such care.
    if (!c.args[2]->quiet()) hay = keep_text(hay, keep_hay);
    const std::string_view needle = c.args[2]->view(rt, keep_needle);
    if (start < 1 || start > 65535) fail(Error::illegal_function_call);
    // Start is compared with the length before the needle is looked at, so an empty needle gives
    // start only when start lies inside the text.
    if (static_cast<std::size_t>(start) > hay.size()) return 0;
    if (needle.empty()) return start;
    // Start 3 in BANANA with the needle AN searches from index 2, finds index 3 and returns 4.
    const auto at = hay.find(needle, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}};

const BuiltinCode builtin_CHR_S{.str = copied<chr_view>, .view = chr_view, .shortcut = character_shortcut};

const BuiltinCode builtin_ASC{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    std::string keep;
    const std::string_view s = view_of(*c.args[0], rt, keep);
    if (s.empty()) fail(Error::illegal_function_call);
    // The cast through unsigned char keeps codes above 127 positive where char is signed: 200
    // would otherwise come out as -56.
    return static_cast<unsigned char>(s[0]);
}};

const BuiltinCode builtin_SPACE_S{.str = [](Runtime& rt, Call& c) {
    return std::string(static_cast<std::size_t>(count_arg(rt, c, 0)), ' ');
}};

// The count is evaluated and checked before the second argument, so a bad count is reported
// without evaluating the other. The second argument may be a character code or a string, of which
// the first character is used.
const BuiltinCode builtin_STRING_S{.str = [](Runtime& rt, Call& c) {
    const std::int32_t n = count_arg(rt, c, 0);
    char ch;
    if (c.args[1]->type == Type::string) {
        const std::string s = c.args[1]->str(rt);
        if (s.empty()) fail(Error::illegal_function_call);
        ch = s[0];
    } else {
        const std::int32_t code = c.args[1]->whole(rt);
        if (code < 0 || code > 255) fail(Error::illegal_function_call);
        ch = static_cast<char>(code);
    }
    return std::string(static_cast<std::size_t>(n), ch);
}};

// The argument's type goes along with its value, because the double alone no longer tells which
// numeric type it came from.
const BuiltinCode builtin_STR_S{
    .str = [](Runtime& rt, Call& c) { return format_number(number_arg(rt, c.args[0]), c.args[0]->type); }};

// The parsed number passes through check_real as a DOUBLE, and the text is read as a view to save
// a copy.
const BuiltinCode builtin_VAL{.real = [](Runtime& rt, Call& c) {
    std::string keep;
    return check_real(parse_val(c.args[0]->view(rt, keep)), Type::double_);
}};

const BuiltinCode builtin_HEX_S{.str = [](Runtime& rt, Call& c) { return radix(c.args[0]->whole(rt), 16); }};

const BuiltinCode builtin_OCT_S{.str = [](Runtime& rt, Call& c) { return radix(c.args[0]->whole(rt), 8); }};

const BuiltinCode builtin_UCASE_S{
    .str = [](Runtime& rt, Call& c) { return case_changed(c.args[0]->str(rt), true); }};

const BuiltinCode builtin_LCASE_S{
    .str = [](Runtime& rt, Call& c) { return case_changed(c.args[0]->str(rt), false); }};

const BuiltinCode builtin_LTRIM_S{.str = [](Runtime& rt, Call& c) {
    const std::string s = c.args[0]->str(rt);
    // On text of spaces alone find_first_not_of gives npos, which substr would reject with an
    // exception; min replaces it with the size and the result is empty.
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}};

const BuiltinCode builtin_RTRIM_S{.str = [](Runtime& rt, Call& c) {
    const std::string s = c.args[0]->str(rt);
    const auto last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}};

// ---- numbers
const BuiltinCode builtin_INT{.whole = [](Runtime& rt, Call& c) { return c.args[0]->whole(rt); },
                              .real = [](Runtime& rt, Call& c) { return std::floor(c.args[0]->real(rt)); }};

// A whole argument has no fraction to drop and is passed through. A real one loses it towards
// zero, so -2.5 gives -2, where INT gives -3.
const BuiltinCode builtin_FIX{.whole = [](Runtime& rt, Call& c) { return c.args[0]->whole(rt); },
                              .real = [](Runtime& rt, Call& c) { return std::trunc(c.args[0]->real(rt)); }};

const BuiltinCode builtin_CINT{
    .whole = [](Runtime& rt, Call& c) { return round_to_integer(c.args[0]->real(rt)); }};

const BuiltinCode builtin_CLNG{
    .whole = [](Runtime& rt, Call& c) { return round_to_long(c.args[0]->real(rt)); }};

const BuiltinCode builtin_CSNG{
    .real = [](Runtime& rt, Call& c) { return check_real(c.args[0]->real(rt), Type::single); }};

const BuiltinCode builtin_CDBL{.real = [](Runtime& rt, Call& c) { return c.args[0]->real(rt); }};

const BuiltinCode builtin_ABS{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
                                  // Changing the sign in 64 bits keeps the negation of -2147483648
                                  // from overflowing, so check_long receives 2147483648 itself.
                                  const std::int64_t v = c.args[0]->whole(rt);
                                  const std::int64_t r = v < 0 ? -v : v;
                                  return c.type == Type::integer ? check_integer(static_cast<std::int32_t>(r))
                                                                 : check_long(r);
                              },
                              .real = [](Runtime& rt, Call& c) { return std::fabs(c.args[0]->real(rt)); }};

const BuiltinCode builtin_SGN{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    const double v = number_arg(rt, c.args[0]);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}};

namespace {

// The test belongs to the function and not to its callers, so the ordinary call and the shortcut
// node both make it.
double square_root(double v) {
    if (v < 0) fail(Error::illegal_function_call);
    return std::sqrt(v);
}
// This wrapper and the three after it give the templates below a single double function to name,
// where std::sin and its like are sets of overloads.
double sine(double v) {
    return std::sin(v);
}
double cosine(double v) {
    return std::cos(v);
}
double tangent(double v) {
    return std::tan(v);
}
double arctangent(double v) {
    return std::atan(v);
}

// The result is checked against the call's own type, so the same function serves a SINGLE and a
// DOUBLE result.
template <double (*F)(double)>
double real_function(Runtime& rt, Call& c) {
    return check_real(F(c.args[0]->real(rt)), c.type);
}

// SQR, SIN, COS, TAN and ATN as nodes of their own: the argument read in
// place where it is a leaf (a variable, th# in SIN(th#)), and the function
// applied with no call through the rule. What it gives is what the call
// gives: the argument first, then the range checks.
template <double (*F)(double)>
struct RealFunction final : Node {
    NodePtr arg;  // DOUBLE (a SINGLE leaf is read as it is)
    RealFunction(Type t, NodePtr a) : Node(t), arg(std::move(a)) {}
    double real(Runtime& rt) override { return check_real(F(real_of(*arg, rt)), type); }
};

// As with CHR$, the argument leaves the call for the new node. The type is handed over too,
// because the node checks its result against it.
template <double (*F)(double)>
NodePtr real_function_shortcut(Call& c) {
    return std::make_unique<RealFunction<F>>(c.type, std::move(c.args[0]));
}

// Both forms are built from the same F, so a function given here needs no separate code for its
// shortcut.
template <double (*F)(double)>
constexpr BuiltinCode real_builtin{.real = real_function<F>, .shortcut = real_function_shortcut<F>};

}  // namespace

const BuiltinCode builtin_SQR = real_builtin<square_root>;
const BuiltinCode builtin_SIN = real_builtin<sine>;
const BuiltinCode builtin_COS = real_builtin<cosine>;
const BuiltinCode builtin_TAN = real_builtin<tangent>;
const BuiltinCode builtin_ATN = real_builtin<arctangent>;

// A large argument makes std::exp return infinity, so the result goes through check_real and not
// straight back.
const BuiltinCode builtin_EXP{
    .real = [](Runtime& rt, Call& c) { return check_real(std::exp(c.args[0]->real(rt)), c.type); }};

const BuiltinCode builtin_LOG{.real = [](Runtime& rt, Call& c) {
    const double v = c.args[0]->real(rt);
    // The logarithm of 0 is minus infinity and that of a negative number a NaN, so both are
    // refused before the call.
    if (v <= 0) fail(Error::illegal_function_call);
    return check_real(std::log(v), c.type);
}};

const BuiltinCode builtin_RND{.real = [](Runtime& rt, Call& c) -> double {
    // RND without an argument acts like RND(1) and simply takes the next number.
    const double n = c.args.empty() || !c.args[0] ? 1.0 : c.args[0]->real(rt);
    if (n < 0) {
        // The seed is derived from the argument alone, so a repeated negative argument restarts
        // the same sequence. For -0.5 the bits are 0xFFFF8000, adding the top byte 0xFF gives
        // 0xFFFF80FF, and the low 24 bits are 0xFF80FF.
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(n * 65536.0));
        rt.rnd_seed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
    // With an argument of 0 the seed stays, and the division below gives the last number again.
    // From a seed of 0 this step gives 0xC39EC3, or 12820163, which divided by 16777216 is about
    // 0.7641.
    if (n != 0) rt.rnd_seed = (rt.rnd_seed * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    rt.last_rnd = static_cast<double>(rt.rnd_seed) / 16777216.0;
    return static_cast<float>(rt.last_rnd);
}};

// ---- time
const BuiltinCode builtin_TIMER{
    // Seconds since midnight as the BIOS tick count tells them, in steps
    // of a tick, on the machine's clock (virtual in a batch run).
    .real = [](Runtime& rt, Call&) -> double {
        return static_cast<float>(rt.machine->clock().observe_ticks() / machine::timing::ticks_per_second);
    }};

// The date comes from the machine, not directly from the system. The buffer has room for three
// ints of the greatest width, two dashes and the closing zero, 36 characters at most.
const BuiltinCode builtin_DATE_S{.str = [](Runtime& rt, Call&) -> std::string {
    const std::tm tm = rt.machine->local_time();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return buf;
}};

const BuiltinCode builtin_TIME_S{.str = [](Runtime& rt, Call&) -> std::string {
    const std::tm tm = rt.machine->local_time();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}};

// ---- error trapping
const BuiltinCode builtin_ERR{.whole = [](Runtime& rt, Call&) -> std::int32_t { return rt.err; }};

const BuiltinCode builtin_ERL{.whole = [](Runtime& rt, Call&) { return static_cast<std::int32_t>(rt.erl); }};

// ---- screen and keyboard
const BuiltinCode builtin_INKEY_S{.str = [](Runtime& rt, Call&) { return rt.console.poll_key(); }};

// INPUT$(n): n characters from the keyboard, not shown. An extended key
// is two characters, 0 and its scan code, which may span two calls.
const BuiltinCode builtin_INPUT_S{.str = [](Runtime& rt, Call& c) {
    const std::int32_t n = c.args[0]->whole(rt);
    if (n < 1 || n > 32767) fail(Error::illegal_function_call);
    // A second argument is a file number, and the read then bypasses the keyboard and any pending
    // key. The count has been checked by this point for both sources.
    if (c.args.size() > 1 && c.args[1]) return file_read_chars(rt, c.args[1]->whole(rt), n);
    std::string out;
    while (out.size() < static_cast<std::size_t>(n)) {
        // The program waits for a key only when nothing is left over from an earlier one.
        if (rt.key_rest.empty()) rt.key_rest = rt.console.wait_key();
        // No more is taken than the call still needs. If INPUT$(1) meets an extended key of two
        // characters, it returns the first and leaves the second in key_rest for the next call.
        const std::size_t take = std::min(rt.key_rest.size(), static_cast<std::size_t>(n) - out.size());
        out += rt.key_rest.substr(0, take);
        rt.key_rest.erase(0, take);
    }
    return out;
}};

const BuiltinCode builtin_CSRLIN{
    .whole = [](Runtime& rt, Call&) -> std::int32_t { return rt.console.cursor_row(); }};

const BuiltinCode builtin_POS{
    .whole = [](Runtime& rt, Call&) -> std::int32_t { return rt.console.cursor_column(); }};

// ---- memory
const BuiltinCode builtin_FRE{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    // A missing argument counts as text, like a string one; the last line relies on this, as it
    // reads the argument only when text is false.
    const bool text = c.args.empty() || !c.args[0] || c.args[0]->type == Type::string;
    // The string's value is not used, but it is still evaluated so that its side effects happen.
    if (text && !c.args.empty() && c.args[0]) c.args[0]->str(rt);
    return free_memory(rt, text, text ? 0 : c.args[0]->whole(rt));
}};

const BuiltinCode builtin_SETMEM{
    .whole = [](Runtime& rt, Call& c) { return set_far_heap(rt, c.args[0]->whole(rt)); }};

// VARPTR and VARSEG are the two halves of one far address, each folded into a signed INTEGER. An
// offset of 50000 shows as -15536.
const BuiltinCode builtin_VARPTR{
    .whole = [](Runtime& rt, Call& c) { return as_integer_result(c.refs[0]->far_address(rt).offset); }};

const BuiltinCode builtin_VARSEG{
    .whole = [](Runtime& rt, Call& c) { return as_integer_result(c.refs[0]->far_address(rt).segment); }};

// The reference gives the address of the variable's descriptor, and string_offset leads from there
// to the text, so the result differs from VARPTR of the same variable.
const BuiltinCode builtin_SADD{.whole = [](Runtime& rt, Call& c) {
    return as_integer_result(rt.ds->string_offset(c.refs[0]->address(rt)));
}};

const BuiltinCode builtin_LBOUND{.whole = [](Runtime& rt, Call& c) { return array_bound(rt, c, false); }};

const BuiltinCode builtin_UBOUND{.whole = [](Runtime& rt, Call& c) { return array_bound(rt, c, true); }};

const BuiltinCode builtin_PEEK{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    const std::int32_t address = c.args[0]->whole(rt);
    // Offsets from 32768 up may also be written as negative INTEGERs, the form VARPTR returns them
    // in: -15536 and 50000 name the same byte.
    if (address < -32768 || address > 65535) fail(Error::illegal_function_call);
    return rt.machine->peek(rt.def_seg, static_cast<std::uint16_t>(address));
}};

const BuiltinCode builtin_INP{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    const std::int32_t port = c.args[0]->whole(rt);
    // Unlike PEEK, a port has no negative form: -1 is an error here and does not mean 65535.
    if (port < 0 || port > 65535) fail(Error::illegal_function_call);
    return rt.machine->in(static_cast<std::uint16_t>(port));
}};

}  // namespace qbcall::host::basic
