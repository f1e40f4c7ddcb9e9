/*
 * Turns DOS spellings into checked upper-case forms without touching a file system. parse_path()
 * peels the drive and the outer separators off a path and passes each component through
 * normalise_component(); apply_components() can then walk the list from a directory. For searches,
 * search_template() and eleven_byte_form() bring pattern and name into the same blank-padded
 * layout, so that template_matches() can compare them byte by byte. alias_parts() and make_alias()
 * build a short numbered name from a host name.
 */
#include "machine/dos/names.hpp"

#include <algorithm>

namespace qbcall::machine::dos {

namespace {

constexpr std::size_t name_chars = 8;
constexpr std::size_t extension_chars = 3;

constexpr char to_upper_char(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool legal_or_wildcard(char c, bool wildcards) {
    return legal_name_char(static_cast<std::uint8_t>(c)) || (wildcards && (c == '?' || c == '*'));
}

// Checks one component and brings it into its upper-case 8.3 form; DOS cuts
// a longer name or extension to its field without complaint.
std::optional<std::string> normalise_component(std::string_view text, bool wildcards) {
    if (text == "." || text == "..") return std::string(text);
    const auto dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Refuses ".TXT" and "A.B.C". A lone dot at the end passes and is dropped below, so "A."
    // becomes "A".
    if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
    for (char c : text) {
        // The whole text is checked before the cut, so an illegal character past the eighth still
        // refuses the name.
        if (c != '.' && !legal_or_wildcard(to_upper_char(c), wildcards)) return std::nullopt;
    }
    // "longfilename.text" becomes "LONGFILE.TEX". Wildcards are kept as they stand;
    // search_template() expands them.
    std::string out = to_upper(base.substr(0, name_chars));
    if (!ext.empty()) {
        out += '.';
        out += to_upper(ext.substr(0, extension_chars));
    }
    return out;
}

}  // namespace

Device device_named(std::string_view component) {
    // An extension does not hide a device: "con.txt" still names CON.
    const std::string base = to_upper(component.substr(0, component.find('.')));
    static constexpr std::pair<std::string_view, Device> devices[] = {
        {"CON", Device::con},   {"NUL", Device::nul},   {"PRN", Device::prn},   {"AUX", Device::aux},
        {"COM1", Device::com1}, {"COM2", Device::com2}, {"COM3", Device::com3}, {"COM4", Device::com4},
        {"LPT1", Device::lpt1}, {"LPT2", Device::lpt2}, {"LPT3", Device::lpt3},
    };
    for (const auto& [name, device] : devices)
        if (base == name) return device;
    return Device::none;
}

// Lower-case letters are refused, so a caller that accepts them must convert first. fits_83()
// relies on this to turn away names that are not yet upper case.
bool legal_name_char(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    static constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
    return punctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_upper_char(c);
    return out;
}

bool fits_83(std::string_view name) {
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > name_chars) return false;
    // A dot needs an extension after it, so "A." does not fit although normalise_component()
    // accepts it.
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > extension_chars)) return false;
    auto legal = [](char c) { return legal_name_char(static_cast<std::uint8_t>(c)); };
    if (!std::all_of(base.begin(), base.end(), legal) || !std::all_of(ext.begin(), ext.end(), legal))
        return false;
    return device_named(name) == Device::none;
}

NameField eleven_byte_form(std::string_view name83) {
    NameField field;
    field.fill(' ');
    // Split at the dot like other names, these would have an empty base and lose their dots.
    if (name83 == "." || name83 == "..") {
        std::copy(name83.begin(), name83.end(), field.begin());
        return field;
    }
    const auto dot = name83.find('.');
    // Without a dot, find() gives npos, the largest size, and the minimum falls back to the full 8
    // characters.
    const std::string_view base = name83.substr(0, std::min(dot, name_chars));
    std::copy(base.begin(), base.end(), field.begin());
    if (dot != std::string_view::npos) {
        const std::string_view ext = name83.substr(dot + 1, extension_chars);
        std::copy(ext.begin(), ext.end(), field.begin() + name_chars);
    }
    return field;
}

std::optional<NameField> search_template(std::string_view component) {
    NameField field;
    field.fill(' ');
    if (component == "." || component == "..") return eleven_byte_form(component);
    const auto dot = component.find('.');
    const std::string_view parts[2] = {component.substr(0, dot), dot == std::string_view::npos
                                                                     ? std::string_view{}
                                                                     : component.substr(dot + 1)};
    if (parts[1].find('.') != std::string_view::npos) return std::nullopt;
    const std::size_t starts[2] = {0, name_chars};
    const std::size_t widths[2] = {name_chars, extension_chars};
    for (int p = 0; p < 2; ++p) {
        std::size_t at = 0;
        for (char c : parts[p]) {
            c = to_upper_char(c);
            if (!legal_or_wildcard(c, true)) return std::nullopt;
            // Comes after the legality check, so a bad character refuses the template even where
            // it would be dropped.
            if (at == widths[p]) continue;  // characters past the field are dropped
            if (c == '*') {
                while (at < widths[p]) field[starts[p] + at++] = '?';
                continue;
            }
            field[starts[p] + at++] = c;
        }
    }
    return field;
}

bool template_matches(const NameField& pattern, const NameField& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

ParseResult parse_path(std::string_view text, bool wildcards) {
    ParseResult result;
    ParsedName& name = result.name;
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = to_upper_char(text[0]);
        if (letter < 'A' || letter > 'Z') {
            result.error = ParseError::bad_path;
            return result;
        }
        name.drive = static_cast<std::uint8_t>(letter - 'A');
        text.remove_prefix(2);
    }
    if (!text.empty() && is_separator(text.front())) {
        name.absolute = true;
        text.remove_prefix(1);
    }
    // The leading separator was taken first, so a bare "\" is the root and has no trailing one.
    // Just one is removed here: a second at the end leaves an empty final component, which fails
    // as bad_final.
    if (!text.empty() && is_separator(text.back())) {
        name.trailing_separator = true;
        text.remove_suffix(1);
    }
    // An empty rest is no error: "C:" or "\" gives a name without components.
    if (text.empty()) return result;
    std::size_t start = 0;
    // Equality is let through so that an empty part after a final separator is still seen and
    // refused.
    while (start <= text.size()) {
        const auto sep =
            std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), is_separator);
        const std::size_t end = static_cast<std::size_t>(sep - text.begin());
        const bool last = sep == text.end();
        const std::string_view part = text.substr(start, end - start);
        auto component = part.empty() ? std::nullopt : normalise_component(part, wildcards && last);
        // A device name cannot serve as a directory: "CON\A" fails as bad_path, while "A\CON"
        // parses.
        if (component && !last && device_named(*component) != Device::none && *component != "." &&
            *component != "..")
            component.reset();
        // The error tells a fault in the last component from one on the way to it; the components
        // before the fault stay in the result.
        if (!component) {
            result.error = last ? ParseError::bad_final : ParseError::bad_path;
            return result;
        }
        name.components.push_back(std::move(*component));
        if (last) break;
        start = end + 1;
    }
    return result;
}

std::optional<std::vector<std::string>> apply_components(std::vector<std::string> base,
                                                         const std::vector<std::string>& components) {
    for (const auto& c : components) {
        if (c == ".") continue;
        if (c == "..") {
            // Climbing above the root fails the whole walk instead of stopping at the root. From
            // A\B, "..\C" gives A\C.
            if (base.empty()) return std::nullopt;
            base.pop_back();
            continue;
        }
        base.push_back(c);
    }
    return base;
}

AliasParts alias_parts(std::string_view host_name) {
    // The extension is what follows the last dot, unless that dot leads the name.
    const auto dot = host_name.rfind('.');
    // Both parts must be non-empty: ".profile" and "name." have no extension, and their dots are
    // dropped by reduce.
    const bool has_ext = dot != std::string_view::npos && dot > 0 && dot + 1 < host_name.size();
    const std::string_view base = has_ext ? host_name.substr(0, dot) : host_name;
    const std::string_view ext = has_ext ? host_name.substr(dot + 1) : std::string_view{};
    auto reduce = [](std::string_view part, std::size_t limit) {
        std::string out;
        for (char c : part) {
            if (out.size() == limit) break;
            // Dropped characters do not count towards the limit, so "my.long file.html" gives
            // "MYLONG" and "HTM". Other characters DOS does not hold become '_', one for each
            // byte.
            if (c == '.' || c == ' ') continue;
            c = to_upper_char(c);
            out += legal_name_char(static_cast<std::uint8_t>(c)) ? c : '_';
        }
        return out;
    };
    AliasParts parts{reduce(base, 6), reduce(ext, extension_chars)};
    // A name made up of dots and spaces reduces to nothing, and an alias needs something before
    // its '~'.
    if (parts.base.empty()) parts.base = "_";
    return parts;
}

std::string make_alias(const AliasParts& parts, unsigned number) {
    const std::string tail = "~" + std::to_string(number);
    // The base gives way as the number grows: "MYLONG" becomes "MYLONG~1", then "MYLON~12". The
    // test keeps the unsigned subtraction from wrapping.
    const std::size_t keep = tail.size() < name_chars ? name_chars - tail.size() : 0;
    std::string alias = parts.base.substr(0, keep) + tail;
    if (!parts.extension.empty()) alias += "." + parts.extension;
    return alias;
}

}  // namespace qbcall::machine::dos
