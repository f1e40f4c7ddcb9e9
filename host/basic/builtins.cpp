// The built-in functions.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "host/basic/nodes.hpp"

namespace qbcall::host::basic {

namespace {

// Finds built-in functions by name and computes their values when a BASIC expression is evaluated.
// find_builtin gives the table row, and the row's id picks the case in Builtin::whole, real or
// str, according to the kind of value wanted. The cases evaluate their arguments as they need
// them, so an argument's side effects happen inside the call. Bad arguments go to fail, and the
// code after such a check relies on it not returning. The random seed, string space, console and
// machine are reached through Runtime, so calls affect one another there.
enum Id : int {
    b_len,
    b_left,
    b_right,
    b_mid,
    b_instr,
    b_chr,
    b_asc,
    b_space,
    b_string,
    b_str,
    b_val,
    b_hex,
    b_oct,
    b_ucase,
    b_lcase,
    b_ltrim,
    b_rtrim,
    b_int,
    b_fix,
    b_cint,
    b_clng,
    b_csng,
    b_cdbl,
    b_abs,
    b_sgn,
    b_sqr,
    b_sin,
    b_cos,
    b_tan,
    b_atn,
    b_exp,
    b_log,
    b_rnd,
    b_timer,
    b_date,
    b_time,
    b_inkey,
    b_csrlin,
    b_pos,
    b_fre,
    b_varptr,
    b_varseg,
    b_sadd,
    b_lbound,
    b_ubound,
    b_peek,
    b_inp
};

// A row's result letter must agree with the method that has a case for its id. INT, FIX and ABS
// have result x, so they need a case in both whole and real, while a row with result s needs one
// in str. A row without its case ends in the logic_error at the foot of the method.
constexpr BuiltinInfo table[] = {
    {"LEN", b_len, 'i', "s"},      {"LEFT$", b_left, 's', "sl"},     {"RIGHT$", b_right, 's', "sl"},
    {"MID$", b_mid, 's', "sl|l"},  {"INSTR", b_instr, 'i', "lss"},   {"CHR$", b_chr, 's', "l"},
    {"ASC", b_asc, 'i', "s"},      {"SPACE$", b_space, 's', "l"},    {"STRING$", b_string, 's', "l*"},
    {"STR$", b_str, 's', "x"},     {"VAL", b_val, 'd', "s"},         {"HEX$", b_hex, 's', "l"},
    {"OCT$", b_oct, 's', "l"},     {"UCASE$", b_ucase, 's', "s"},    {"LCASE$", b_lcase, 's', "s"},
    {"LTRIM$", b_ltrim, 's', "s"}, {"RTRIM$", b_rtrim, 's', "s"},    {"INT", b_int, 'x', "x"},
    {"FIX", b_fix, 'x', "x"},      {"CINT", b_cint, 'i', "d"},       {"CLNG", b_clng, 'l', "d"},
    {"CSNG", b_csng, 'f', "d"},    {"CDBL", b_cdbl, 'd', "d"},       {"ABS", b_abs, 'x', "x"},
    {"SGN", b_sgn, 'i', "x"},      {"SQR", b_sqr, 'r', "x"},         {"SIN", b_sin, 'r', "x"},
    {"COS", b_cos, 'r', "x"},      {"TAN", b_tan, 'r', "x"},         {"ATN", b_atn, 'r', "x"},
    {"EXP", b_exp, 'r', "x"},      {"LOG", b_log, 'r', "x"},         {"RND", b_rnd, 'f', "|d"},
    {"TIMER", b_timer, 'f', ""},   {"DATE$", b_date, 's', ""},       {"TIME$", b_time, 's', ""},
    {"INKEY$", b_inkey, 's', ""},  {"CSRLIN", b_csrlin, 'i', ""},    {"POS", b_pos, 'i', "|*"},
    {"FRE", b_fre, 'l', "|*"},     {"VARPTR", b_varptr, 'i', "v"},   {"VARSEG", b_varseg, 'i', "v"},
    {"SADD", b_sadd, 'i', "v"},    {"LBOUND", b_lbound, 'i', "a|l"}, {"UBOUND", b_ubound, 'i', "a|l"},
    {"PEEK", b_peek, 'i', "l"},    {"INP", b_inp, 'i', "l"},
};

// An argument can be absent in two ways, as a vector that is too short or as a null slot, and both
// give the fallback. INSTR needs the second form, because its optional start is slot 0 with the
// two strings after it.
std::int32_t whole_arg(Runtime& rt, const std::vector<NodePtr>& args, std::size_t k, std::int32_t fallback) {
    return k < args.size() && args[k] ? args[k]->whole(rt) : fallback;
}

// The argument is read by its own kind, so whole must not be called on a SINGLE or DOUBLE node. A
// 32-bit whole number fits a double exactly, so nothing is lost on the way.
double number_arg(Runtime& rt, const NodePtr& n) {
    return is_whole(n->type) ? n->whole(rt) : n->real(rt);
}

// Addresses run from 0 to 65535 but an INTEGER is signed, so the upper half comes out negative:
// 40000 becomes 40000 - 65536 = -25536. PEEK accepts that form and turns it back into 40000.
std::int32_t as_integer_result(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own struct, so the result does not depend on a shared static
    // buffer.
    localtime_r(&t, &tm);
    return tm;
}

std::string radix(std::int32_t v, unsigned base) {
    // Negative INTEGERs print as their 16-bit pattern, LONGs as 32-bit.
    std::uint32_t u = v < 0 && v >= -32768 ? static_cast<std::uint16_t>(v) : static_cast<std::uint32_t>(v);
    std::string s;
    // Digits come out lowest first and are reversed at the end: 26 in base 16 gives A, then 1, and
    // so 1A. The test is at the bottom so that 0 still yields one digit.
    do {
        s += "0123456789ABCDEF"[u % base];
        u /= base;
    } while (u != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

std::uint16_t next_random(Runtime& rt) {
    // Only the low 24 bits are kept, so wrap-around in the unsigned product does no harm. From a
    // seed of 0 the next one is 0xC39EC3.
    rt.rnd_seed = (rt.rnd_seed * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return 0;
}

}  // namespace

// The comparison is exact, so the name must come in capitals and with its $. The pointer leads
// into the static table and stays valid for the whole run; an unknown name gives null.
const BuiltinInfo* find_builtin(std::string_view name) {
    for (const auto& b : table)
        if (b.name == name) return &b;
    return nullptr;
}

std::int32_t Builtin::whole(Runtime& rt) {
    switch (id) {
    case b_len:
        // A variable's length is in its descriptor; no need to copy the text.
        if (auto* v = dynamic_cast<LValue*>(args[0].get()); v != nullptr)
            return rt.ds->string_length(v->address(rt));
        return static_cast<std::int32_t>(args[0]->str(rt).size());
    case b_instr: {
        const std::int32_t start = whole_arg(rt, args, 0, 1);
        const std::string hay = args[1]->str(rt);
        const std::string needle = args[2]->str(rt);
        // The range check comes after all three arguments have been evaluated, so an error inside
        // one of them is reported first.
        if (start < 1 || start > 65535) fail(5);
        // This test must stay ahead of the empty needle test: a start past the end gives 0 even
        // when there is nothing to look for.
        if (static_cast<std::size_t>(start) > hay.size()) return 0;
        if (needle.empty()) return start;
        // BASIC positions count from 1 and find counts from 0. Start 3 in ABCABC searching for A
        // looks from index 2, finds index 3 and returns 4.
        const auto at = hay.find(needle, static_cast<std::size_t>(start - 1));
        return at == std::string::npos ? 0 : static_cast<std::int32_t>(at + 1);
    }
    case b_asc: {
        const std::string s = args[0]->str(rt);
        if (s.empty()) fail(5);
        return static_cast<unsigned char>(s[0]);
    }
    case b_int:
        if (is_whole(type)) return args[0]->whole(rt);
        break;
    case b_fix:
        if (is_whole(type)) return args[0]->whole(rt);
        break;
    case b_abs:
        if (is_whole(type)) {
            // The value is widened to 64 bits before the sign changes, because -2147483648 has no
            // positive partner in 32 bits. The range checks then see the true magnitude, such as
            // 32768 for an INTEGER of -32768.
            const std::int64_t v = args[0]->whole(rt);
            const std::int64_t r = v < 0 ? -v : v;
            return type == Type::integer ? check_integer(static_cast<std::int32_t>(r)) : check_long(r);
        }
        break;
    case b_cint:
        return round_to_integer(args[0]->real(rt));
    case b_clng:
        return round_to_long(args[0]->real(rt));
    case b_sgn: {
        const double v = number_arg(rt, args[0]);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
    case b_csrlin:
        return rt.console.cursor_row();
    case b_pos:
        return rt.console.cursor_column();
    case b_fre: {
        // Only a numeric -1 asks for conventional memory, counted in 16-byte segments units and so
        // multiplied by 16. The type is tested before whole is called, so a string argument never
        // reaches it.
        if (!args.empty() && args[0] && args[0]->type != Type::string && args[0]->whole(rt) == -1)
            return static_cast<std::int32_t>(
                (machine::memory_map::top_of_conventional - machine::memory_map::free_memory_segment) * 16);
        // Compacting first makes the figure cover the space that unused strings had held.
        rt.ds->compact();
        return static_cast<std::int32_t>(rt.ds->string_space_free());
    }
    case b_varptr:
        return as_integer_result(refs[0]->address(rt));
    case b_varseg:
        return as_integer_result(rt.segment);
    case b_sadd:
        return as_integer_result(rt.ds->string_offset(refs[0]->address(rt)));
    case b_lbound:
    case b_ubound: {
        const ArrayDesc& a = array.get(rt);
        const std::int32_t d = whole_arg(rt, args, 1, 1);
        // Dimensions are numbered from 1. The bounds are read only after this check, since d - 1
        // indexes the lower and count arrays.
        if (!a.allocated || d < 1 || d > a.dims) fail(9);
        const auto i = static_cast<std::size_t>(d - 1);
        // The upper bound is derived, not stored: a lower bound of 1 with 10 elements gives 1 + 10
        // - 1 = 10.
        return id == b_lbound ? a.lower[i] : a.lower[i] + a.count[i] - 1;
    }
    case b_peek: {
        const std::int32_t address = args[0]->whole(rt);
        // Both the signed and the unsigned way of writing a 16-bit offset are accepted, and the
        // cast makes them one: -1 and 65535 read the same byte.
        if (address < -32768 || address > 65535) fail(5);
        return rt.machine->memory().read8(rt.def_seg, static_cast<std::uint16_t>(address));
    }
    case b_inp: {
        const std::int32_t port = args[0]->whole(rt);
        if (port < 0 || port > 65535) fail(5);
        return rt.machine->in(static_cast<std::uint16_t>(port));
    }
    default:
        break;
    }
    throw std::logic_error("built-in without a whole-number value");
}

double Builtin::real(Runtime& rt) {
    switch (id) {
    case b_val:
        return parse_val(args[0]->str(rt));
    case b_int:
        // INT rounds down and FIX towards zero, so -2.5 gives -3 here and -2 in the next case.
        return std::floor(args[0]->real(rt));
    case b_fix:
        return std::trunc(args[0]->real(rt));
    case b_abs:
        return std::fabs(args[0]->real(rt));
    case b_csng:
        return check_real(args[0]->real(rt), Type::single);
    case b_cdbl:
        return args[0]->real(rt);
    case b_sqr: {
        const double v = args[0]->real(rt);
        // The sign is tested before the root is taken, as std::sqrt would give a NaN for a
        // negative value.
        if (v < 0) fail(5);
        return check_real(std::sqrt(v), type);
    }
    case b_sin:
        return check_real(std::sin(args[0]->real(rt)), type);
    case b_cos:
        return check_real(std::cos(args[0]->real(rt)), type);
    case b_tan:
        return check_real(std::tan(args[0]->real(rt)), type);
    case b_atn:
        return check_real(std::atan(args[0]->real(rt)), type);
    case b_exp:
        return check_real(std::exp(args[0]->real(rt)), type);
    case b_log: {
        const double v = args[0]->real(rt);
        if (v <= 0) fail(5);
        return check_real(std::log(v), type);
    }
    case b_rnd: {
        const double n = args.empty() || !args[0] ? 1.0 : args[0]->real(rt);
        if (n < 0) {
            // A negative argument sets the seed from its own value, so the same argument gives the
            // same number each time. For -1 the bits are 0xFFFF0000, adding the top byte 0xFF
            // gives 0xFFFF00FF, and the seed is 0xFF00FF.
            const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(n * 65536.0));
            rt.rnd_seed = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
        // Zero leaves the seed alone, so RND(0) gives the previous number again. A negative
        // argument also takes this step after seeding.
        if (n != 0) next_random(rt);
        rt.last_rnd = static_cast<double>(rt.rnd_seed) / 16777216.0;
        return static_cast<float>(rt.last_rnd);
    }
    case b_timer: {
        const auto now = std::chrono::system_clock::now();
        const std::tm tm = local_now();
        const auto frac =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        // At 01:02:03 and 250 milliseconds this is 3600 + 120 + 3 + 0.25 = 3723.25, rounded to
        // SINGLE.
        return static_cast<float>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec +
                                  static_cast<double>(frac) / 1000.0);
    }
    default:
        break;
    }
    throw std::logic_error("built-in without a real value");
}

std::string Builtin::str(Runtime& rt) {
    switch (id) {
    case b_left:
    case b_right: {
        std::string s = args[0]->str(rt);
        const std::int32_t n = args[1]->whole(rt);
        if (n < 0 || n > 32767) fail(5);
        // The count is cut to the text's length, which keeps s.size() - k from wrapping below zero
        // for RIGHT$. RIGHT$ of HELLO with 3 starts at 5 - 3 = 2 and gives LLO.
        const auto k = std::min<std::size_t>(static_cast<std::size_t>(n), s.size());
        return id == b_left ? s.substr(0, k) : s.substr(s.size() - k);
    }
    case b_mid: {
        std::string s = args[0]->str(rt);
        const std::int32_t start = args[1]->whole(rt);
        const std::int32_t n = whole_arg(rt, args, 2, 32767);
        if (start < 1 || start > 32767 || n < 0 || n > 32767) fail(5);
        // A start beyond the text gives an empty string. Without this test substr could throw for
        // a position past the end; a count that is too long it cuts by itself.
        if (static_cast<std::size_t>(start) > s.size()) return {};
        return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
    }
    case b_chr: {
        const std::int32_t c = args[0]->whole(rt);
        if (c < 0 || c > 255) fail(5);
        // The length is given explicitly so that character 0 makes a string of one byte.
        return std::string(1, static_cast<char>(c));
    }
    case b_space: {
        const std::int32_t n = args[0]->whole(rt);
        if (n < 0 || n > 32767) fail(5);
        return std::string(static_cast<std::size_t>(n), ' ');
    }
    case b_string: {
        const std::int32_t n = args[0]->whole(rt);
        if (n < 0 || n > 32767) fail(5);
        char ch;
        if (args[1]->type == Type::string) {
            const std::string s = args[1]->str(rt);
            // An empty string has no first character to repeat, so it is an error even when the
            // count is 0.
            if (s.empty()) fail(5);
            ch = s[0];
        } else {
            const std::int32_t c = args[1]->whole(rt);
            if (c < 0 || c > 255) fail(5);
            ch = static_cast<char>(c);
        }
        return std::string(static_cast<std::size_t>(n), ch);
    }
    case b_str:
        return format_number(number_arg(rt, args[0]), args[0]->type);
    case b_hex:
        return radix(args[0]->whole(rt), 16);
    case b_oct:
        return radix(args[0]->whole(rt), 8);
    case b_ucase:
    case b_lcase: {
        std::string s = args[0]->str(rt);
        for (char& ch : s) {
            if (id == b_ucase && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
            if (id == b_lcase && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        }
        return s;
    }
    case b_ltrim: {
        std::string s = args[0]->str(rt);
        // For text that is empty or all spaces the search gives npos, and min turns it into the
        // size, from which substr yields an empty string.
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    }
    case b_rtrim: {
        std::string s = args[0]->str(rt);
        const auto last = s.find_last_not_of(' ');
        return last == std::string::npos ? std::string() : s.substr(0, last + 1);
    }
    case b_date: {
        const std::tm tm = local_now();
        char buf[48];
        // tm_mon counts from 0 and tm_year from 1900, so month 0, day 5 and year 95 print as
        // 01-05-1995.
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
        return buf;
    }
    case b_time: {
        const std::tm tm = local_now();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        return buf;
    }
    case b_inkey:
        return rt.console.poll_key();
    default:
        break;
    }
    throw std::logic_error("built-in without a string value");
}

}  // namespace qbcall::host::basic
