// Numbers as PRINT and STR$ write them, and VAL's reading of them.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// " 5", "-5", " .5", " 3.141593", " 1.234568E+07", " 1D+20": a sign place,
// up to 7 significant digits for SINGLE and 16 for DOUBLE, no leading zero
// before the point, and the exponent form where the plain form would need
// more digits than the type has.
std::string format_number(double v, Type t) {
    const char* sign = v < 0 ? "-" : " ";
    if (is_whole(t)) return sign + std::to_string(static_cast<long long>(std::fabs(v)));
    if (v == 0) return " 0";
    const int digits = t == Type::double_ ? 16 : 7;
    const double a = std::fabs(t == Type::single ? static_cast<double>(static_cast<float>(v)) : v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, a);
    // buf: d.dddddde[+-]xx
    std::string s(buf);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string figures;
    for (char c : mantissa)
        if (c != '.') figures += c;
    while (figures.size() > 1 && figures.back() == '0') figures.pop_back();
    const int n = static_cast<int>(figures.size());
    std::string out;
    if (exponent >= 0 && exponent < digits) {
        // Plain, with the point after exponent+1 figures.
        if (n <= exponent + 1)
            out = figures + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
        else
            out = figures.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                  figures.substr(static_cast<std::size_t>(exponent + 1));
    } else if (exponent < 0 && n - exponent - 1 <= digits) {
        out = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + figures;
    } else {
        out = figures.substr(0, 1);
        if (n > 1) out += "." + figures.substr(1);
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "%c%c%02d", t == Type::double_ ? 'D' : 'E', exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        out += ebuf;
    }
    return sign + out;
}

double parse_val(std::string_view text) {
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    };
    skip();
    if (i + 1 < text.size() && text[i] == '&') {
        const char r = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        const int base = r == 'H' ? 16 : 8;
        i += (r == 'H' || r == 'O') ? 2 : 1;
        std::uint32_t v = 0;
        for (; i < text.size(); ++i) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || d >= base) break;
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        }
        return v <= 0xFFFF ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                           : static_cast<double>(static_cast<std::int32_t>(v));
    }
    // A whole number of up to 15 digits is exact in a DOUBLE: its value
    // comes from the digits alone, as strtod would give it. Anything that
    // goes on with the number (a 16th digit, a digit after blanks, a point,
    // an exponent) takes the general way.
    {
        std::size_t k = i;
        const bool negative = k < text.size() && text[k] == '-';
        if (k < text.size() && (text[k] == '-' || text[k] == '+')) ++k;
        const std::size_t first = k;
        std::int64_t v = 0;
        while (k < text.size() && k - first < 15 && text[k] >= '0' && text[k] <= '9')
            v = v * 10 + (text[k++] - '0');
        const bool whole = k > first;
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
        const char c = k < text.size() ? static_cast<char>(text[k] | 0x20) : ' ';  // letters in lower case
        if (whole && !(c >= '0' && c <= '9') && c != '.' && c != 'e' && c != 'd')
            return negative ? -static_cast<double>(v) : static_cast<double>(v);
    }
    // Blanks inside the number are ignored, as BASIC does.
    std::string clean;
    bool point = false;
    bool exponent = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') continue;
        if ((c == '+' || c == '-') && (clean.empty() || (exponent && (clean.back() == 'E')))) {
            clean += c;
        } else if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            clean += c;
        } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && digits && !exponent) {
            exponent = true;
            clean += 'E';
        } else {
            break;
        }
    }
    if (!digits) return 0;
    return std::strtod(clean.c_str(), nullptr);
}

}  // namespace qbcall::host::basic
