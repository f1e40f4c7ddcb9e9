// PRINT USING: values laid out by a format string.
#include "host/basic/run/using.hpp"

#include <cmath>
#include <cstdio>

namespace qbcall::host::basic {

namespace {

// A numeric field of the format, as its characters ask.
struct NumberField {
    int before = 0;  // digit positions before the point (commas, ** and $$ count)
    int after = 0;   // digits after the point
    bool point = false;
    bool comma = false;       // thousands separated by commas
    bool stars = false;       // ** : leading blanks are asterisks
    bool dollar = false;      // $$ : a dollar sign just before the digits
    bool sign_front = false;  // + at the front: the sign always shown there
    char sign_back = 0;       // + or - at the end: the sign shown there
    int exponent_digits = 0;  // ^^^^ (2) or ^^^^^ (3)
};

bool at(std::string_view f, std::size_t i, std::string_view what) {
    return f.substr(i, what.size()) == what;
}

// Whether a numeric field starts at i.
bool number_field_starts(std::string_view f, std::size_t i) {
    if (at(f, i, "**") || at(f, i, "$$") || at(f, i, "#")) return true;
    if (at(f, i, ".#")) return true;
    // A sign before a field, not one of a run of signs (tested first: the
    // run would make the look-ahead quadratic in its length).
    if (at(f, i, "+")) return !at(f, i + 1, "+") && number_field_starts(f, i + 1);
    return false;
}

NumberField read_number_field(std::string_view f, std::size_t& i) {
    NumberField n;
    if (at(f, i, "+")) {
        n.sign_front = true;
        ++i;
    }
    if (at(f, i, "**$")) {
        n.stars = n.dollar = true;
        n.before = 3;
        i += 3;
    } else if (at(f, i, "**")) {
        n.stars = true;
        n.before = 2;
        i += 2;
    } else if (at(f, i, "$$")) {
        n.dollar = true;
        n.before = 2;
        i += 2;
    }
    while (i < f.size() && (f[i] == '#' || f[i] == ',')) {
        if (f[i] == ',') n.comma = true;
        ++n.before;
        ++i;
    }
    if (i < f.size() && f[i] == '.') {
        n.point = true;
        ++i;
        while (i < f.size() && f[i] == '#') {
            ++n.after;
            ++i;
        }
    }
    if (at(f, i, "^^^^^")) {
        n.exponent_digits = 3;
        i += 5;
    } else if (at(f, i, "^^^^")) {
        n.exponent_digits = 2;
        i += 4;
    }
    if (!n.sign_front && i < f.size() && (f[i] == '+' || f[i] == '-')) n.sign_back = f[i++];
    return n;
}

std::string with_commas(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string fixed_digits(double magnitude, int after) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", after, magnitude);
    return buf;
}

std::string format_number_field(const NumberField& n, double v) {
    const bool own_sign = n.sign_front || n.sign_back != 0;
    std::string body;  // the digits, point and exponent
    bool negative = v < 0;
    if (n.exponent_digits > 0) {
        // One digit position is kept for the sign unless the field shows it elsewhere.
        const int int_digits = std::max(0, n.before - (own_sign ? 0 : 1));
        const int figures = std::max(1, int_digits + n.after);
        double m = std::fabs(v);
        int e = 0;
        if (m != 0) {
            // Room for every figure the field asks for: a wide field cut
            // short would lose the exponent that is read back below.
            std::string s(static_cast<std::size_t>(figures) + 16, '\0');
            s.resize(static_cast<std::size_t>(std::snprintf(s.data(), s.size(), "%.*e", figures - 1, m)));
            const auto epos = s.find('e');
            std::string digits;
            for (char c : s.substr(0, epos))
                if (c != '.') digits += c;
            e = std::atoi(s.c_str() + epos + 1) + 1 - int_digits;
            body = digits.substr(0, static_cast<std::size_t>(int_digits));
            if (n.point) body += "." + digits.substr(static_cast<std::size_t>(int_digits));
        } else {
            body = std::string(static_cast<std::size_t>(int_digits), '0');
            if (n.point) body += "." + std::string(static_cast<std::size_t>(n.after), '0');
        }
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "E%c%0*d", e < 0 ? '-' : '+', n.exponent_digits, std::abs(e));
        body += ebuf;
    } else {
        const std::string text = fixed_digits(std::fabs(v), n.after);
        const auto dot = text.find('.');
        std::string whole = text.substr(0, dot);
        const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        if (negative && whole.find_first_not_of('0') == std::string::npos &&
            fraction.find_first_not_of('0') == std::string::npos)
            negative = false;  // rounds to zero: no sign
        if (whole == "0" && n.before == 0) whole.clear();
        if (n.comma) whole = with_commas(whole);
        body = whole;
        if (n.point) body += "." + fraction;
    }
    std::string front;
    if (n.dollar) front = "$";
    if (n.sign_front)
        front = (negative ? "-" : "+") + front;
    else if (negative && n.sign_back == 0)
        front = "-" + front;
    std::string number = front + body;
    const std::size_t width = static_cast<std::size_t>(n.before + (n.sign_front ? 1 : 0)) +
                              (n.point ? static_cast<std::size_t>(n.after) + 1 : 0) +
                              (n.exponent_digits > 0 ? static_cast<std::size_t>(n.exponent_digits) + 2 : 0);
    std::string back;
    if (n.sign_back == '+') back = negative ? "-" : "+";
    if (n.sign_back == '-') back = negative ? "-" : " ";
    if (number.size() > width) return "%" + number + back;  // does not fit: shown whole, marked
    const char fill = n.stars ? '*' : ' ';
    return std::string(width - number.size(), fill) + number + back;
}

// A string field: ! (the first character), \ ... \ (as many characters as the
// field is wide, padded with blanks) or & (the whole string).
std::string format_string_field(std::string_view f, std::size_t& i, const std::string& s) {
    if (f[i] == '!') {
        ++i;
        return s.empty() ? " " : s.substr(0, 1);
    }
    if (f[i] == '&') {
        ++i;
        return s;
    }
    const std::size_t close = f.find('\\', i + 1);
    const std::size_t width = close - i + 1;
    i = close + 1;
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

bool string_field_starts(std::string_view f, std::size_t i) {
    if (f[i] == '!' || f[i] == '&') return true;
    if (f[i] != '\\') return false;
    const std::size_t close = f.find('\\', i + 1);
    if (close == std::string_view::npos) return false;
    for (std::size_t k = i + 1; k < close; ++k)
        if (f[k] != ' ') return false;
    return true;
}

}  // namespace

std::string format_using(std::string_view format, const std::vector<UsingValue>& values) {
    std::string out;
    std::size_t i = 0;
    std::size_t next = 0;
    bool any_field = false;
    while (true) {
        if (i >= format.size()) {
            // The format is used again from its start while values are left;
            // one without any field shows its text once.
            if (next >= values.size() || !any_field) break;
            i = 0;
        }
        if (format[i] == '_' && i + 1 < format.size()) {
            out += format[i + 1];
            i += 2;
            continue;
        }
        const bool numeric = number_field_starts(format, i);
        if (!numeric && !string_field_starts(format, i)) {
            out += format[i++];
            continue;
        }
        any_field = true;
        if (next >= values.size()) break;  // the text up to the first field without a value
        const UsingValue& v = values[next++];
        if (numeric) {
            if (v.is_string) fail(Error::type_mismatch);
            out += format_number_field(read_number_field(format, i), v.number);
        } else {
            if (!v.is_string) fail(Error::type_mismatch);
            out += format_string_field(format, i, v.text);
        }
    }
    if (!any_field) fail(Error::illegal_function_call);
    return out;
}

}  // namespace qbcall::host::basic
