// The words of the BASIC language as the one table (language.def) gives
// them: what each word is, its argument forms read once, and the checks
// made from the whole table (which words are reserved, which are refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qbcall::host::basic {

enum class WordKind : std::uint8_t { statement, command, function, operator_, reserved, refused };
enum class WordPlace : std::uint8_t { statement, function };
enum class Refusal : std::uint8_t { not_yet, graphics };

// A row's argument forms, read once from its text: the letters without
// their markers, how many must be given, whether the first may be left out
// (a form in parentheses at the front) and which may have a '#' before them.
struct Forms {
    std::string letters;
    std::size_t required = 0;
    bool optional_first = false;
    std::uint32_t hash_allowed = 0;  // bit k: argument k may stand after a '#'
    std::size_t size() const { return letters.size(); }
    char operator[](std::size_t k) const { return k < letters.size() ? letters[k] : '?'; }
    bool may_follow_hash(std::size_t k) const { return k < 32 && (hash_allowed >> k & 1) != 0; }
};
Forms read_forms(std::string_view text);

struct WordRow {
    std::string_view text;  // with its $ where it has one
    WordKind kind;
    std::string_view forms_text;             // commands and functions
    char result = 0;                         // functions
    WordPlace place = WordPlace::statement;  // statements, commands and refused words
    Refusal reason = Refusal::not_yet;       // refused words
    Forms forms;
};

// Every row, in the table's order.
std::span<const WordRow> words();
// The row of a word as a statement or command, as a function, or null.
const WordRow* statement_word(std::string_view word);
const WordRow* function_word(std::string_view name);

// Keywords, which cannot name variables or labels: every word of the
// table but the refused ones, a function with its $ only (LEFT is a name,
// LEFT$ is not).
bool is_reserved_word(std::string_view word);

// What a refused word is told with: "SHELL is not supported yet",
// "graphics statements are not supported: PSET".
std::string refusal_message(const WordRow& w);

// The list of supported words in docs/basic.md, as the table makes it.
std::string word_list_markdown();

}  // namespace qbcall::host::basic
