// DOS names: the characters DOS holds in a name, the 8.3 form, device names,
// wildcard templates and the parsing of a path as DOS reads it.
//
// Everything here works in the DOS name space alone; no host file system is
// consulted. A name that passes parse_path() holds only upper-case letters,
// digits and the punctuation DOS allows, in components of at most 8 + 3
// characters, so nothing in it can mean anything special to the host.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbcall::machine::dos {

// The character devices DOS knows by name in every directory.
enum class Device : std::uint8_t { none, con, nul, prn, aux, com1, com2, com3, com4, lpt1, lpt2, lpt3 };

// The device a component names (the part before any dot counts), or none.
Device device_named(std::string_view component);

// A byte DOS accepts in a file name (wildcards excluded).
bool legal_name_char(std::uint8_t c);

std::string to_upper(std::string_view text);

// True when the name is already a DOS 8.3 name: 1-8 legal characters, then
// optionally a dot and 1-3 more, all upper case, and not a device name.
bool fits_83(std::string_view name);

// The 11-byte form of a directory entry: name padded to 8, extension to 3.
using NameField = std::array<char, 11>;
NameField eleven_byte_form(std::string_view name83);

// The 11-byte search template of a wildcard name: '*' fills the rest of its
// field with '?', and a name without a dot has a blank extension. nullopt
// when the name holds a character DOS does not allow.
std::optional<NameField> search_template(std::string_view component);
bool template_matches(const NameField& pattern, const NameField& name);

// A name as DOS reads it: optional drive, separators '\' or '/', components.
struct ParsedName {
    std::optional<std::uint8_t> drive;    // 0 = A; absent: the current drive
    bool absolute = false;                // begins at the drive's root
    std::vector<std::string> components;  // upper case, truncated to 8.3; may be "." or ".."
    bool trailing_separator = false;
};

enum class ParseError : std::uint8_t { none, bad_path, bad_final };

struct ParseResult {
    ParseError error = ParseError::none;
    ParsedName name;
};

// Parses the bytes of a name (without its terminating zero). With wildcards
// the last component may hold '?' and '*'.
ParseResult parse_path(std::string_view text, bool wildcards = false);

// Applies components to a directory (given from the root): "." stays, ".."
// goes up one level. nullopt when ".." would climb above the root.
std::optional<std::vector<std::string>> apply_components(std::vector<std::string> base,
                                                         const std::vector<std::string>& components);

// The two parts a host name offers for a short alias, already reduced to
// characters DOS holds: up to 6 of the name and up to 3 of the extension.
struct AliasParts {
    std::string base;
    std::string extension;
};
AliasParts alias_parts(std::string_view host_name);
// NAME~N.EXT, with the name cut so that the whole fits 8 characters.
std::string make_alias(const AliasParts& parts, unsigned number);

}  // namespace qbcall::machine::dos
