/*
 * Expands the entries of language.def once into rows and answers questions about words from them.
 * The rows and three lookup structures over them live in one function-local static, built on first
 * use. The maps hold pointers into the rows, so the row vector must not grow or move after that.
 * Statement, function and reserved-word queries go to their own structure, while the refusal text
 * and the markdown list are worked out from the rows themselves.
 */
#include "host/basic/lang/words.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qbcall::host::basic {

// Markers add no letter; they are recorded against the number of letters read so far. For "s|#i"
// the '|' comes after one letter, so required is 1, and the '#' sets bit 1, which gives letters
// "si" and hash_allowed 2.
Forms read_forms(std::string_view text) {
    Forms f;
    std::size_t required = std::string::npos;
    for (char c : text) {
        if (c == '|')
            required = f.letters.size();
        else if (c == '(')
            f.optional_first = true;
        else if (c == '#')
            f.hash_allowed |= 1u << f.letters.size();
        else if (c != ')')
            f.letters += c;
    }
    // npos tells a text without '|' (every letter required) from one that starts with '|' (none
    // required).
    f.required = required == std::string::npos ? f.letters.size() : required;
    return f;
}

namespace {

// The macros below turn each entry of language.def into one add call. They drop the id and parse
// arguments, so building the rows needs no parser.
std::vector<WordRow> make_words() {
    std::vector<WordRow> w;
    auto add = [&](std::string_view text, WordKind kind, std::string_view forms = {}, char result = 0,
                   WordPlace place = WordPlace::statement, Refusal reason = Refusal::not_yet) {
        WordRow row;
        row.text = text;
        row.kind = kind;
        row.forms_text = forms;
        row.result = result;
        row.place = place;
        row.reason = reason;
        row.forms = read_forms(forms);
        w.push_back(std::move(row));
    };
#define QB_STATEMENT(word, parse) add(word, WordKind::statement);
#define QB_COMMAND(word, id, forms, parse) add(word, WordKind::command, forms);
#define QB_FUNCTION(name, id, result, forms) \
    add(name, WordKind::function, forms, result, WordPlace::function);
#define QB_OPERATOR(word) add(word, WordKind::operator_);
#define QB_RESERVED(word) add(word, WordKind::reserved);
// The place and reason are pasted after WordPlace:: and Refusal::, so the table must write bare
// enumerator names.
#define QB_REFUSED(word, place, reason) \
    add(word, WordKind::refused, {}, 0, WordPlace::place, Refusal::reason);
#include "host/basic/lang/language.def"
    return w;
}

// rows is declared first, so it is filled before the constructor body takes pointers into it. A
// copy of an Index would still point into the rows of the first one.
struct Index {
    std::vector<WordRow> rows = make_words();
    std::unordered_map<std::string_view, const WordRow*> statements;
    std::unordered_map<std::string_view, const WordRow*> functions;
    std::unordered_set<std::string_view> reserved;
    Index() {
        for (const WordRow& w : rows) {
            // Refused words are indexed by the place they stand in, so a lookup finds the row that
            // carries the reason.
            const bool function = w.kind == WordKind::function ||
                                  (w.kind == WordKind::refused && w.place == WordPlace::function);
            const bool statement = w.kind == WordKind::statement || w.kind == WordKind::command ||
                                   (w.kind == WordKind::refused && w.place == WordPlace::statement);
            // emplace keeps the first row when a word is repeated within one map; a word may still
            // have a row in both maps.
            if (function) functions.emplace(w.text, &w);
            if (statement) statements.emplace(w.text, &w);
            // A refused word stays a name elsewhere (TYPE Point, a variable pen).
            if (w.kind != WordKind::refused) reserved.insert(w.text);
        }
    }
};

const Index& index() {
    static const Index i;
    return i;
}

const WordRow* find_in(const std::unordered_map<std::string_view, const WordRow*>& map,
                       std::string_view word) {
    const auto it = map.find(word);
    return it == map.end() ? nullptr : it->second;
}

// Letters "si" with one required and bit 1 of hash_allowed set give "string, [[#]number]".
std::string forms_text(const WordRow& w) {
    static const std::unordered_map<char, std::string_view> names = {{'s', "string"},
                                                                     {'i', "number"},
                                                                     {'l', "number"},
                                                                     {'d', "number"},
                                                                     {'x', "number"},
                                                                     {'*', "number or string"},
                                                                     {'v', "variable"},
                                                                     {'u', "variable"},
                                                                     {'S', "string variable"},
                                                                     {'n', "string or variable"},
                                                                     {'a', "array"}};
    std::string out;
    const Forms& f = w.forms;
    for (std::size_t k = 0; k < f.size(); ++k) {
        const bool optional = k >= f.required || (k == 0 && f.optional_first);
        // at() throws for a letter the map above lacks, so a new form letter needs an entry there.
        std::string one = (f.may_follow_hash(k) ? "[#]" : "") + std::string(names.at(f[k]));
        if (!out.empty()) out += ", ";
        out += optional ? "[" + one + "]" : one;
    }
    return out;
}

std::string_view result_text(char r) {
    switch (r) {
    case 's':
        return "string";
    case 'i':
        return "INTEGER";
    case 'l':
        return "LONG";
    case 'f':
        return "SINGLE";
    case 'd':
        return "DOUBLE";
    case 'x':
        return "the argument's type";
    default:
        return "SINGLE or DOUBLE";
    }
}

}  // namespace

std::span<const WordRow> words() {
    return index().rows;
}

const WordRow* statement_word(std::string_view word) {
    return find_in(index().statements, word);
}

const WordRow* function_word(std::string_view name) {
    return find_in(index().functions, name);
}

bool is_reserved_word(std::string_view word) {
    return index().reserved.count(word) != 0;
}

// The place matters only for graphics words; a word not supported yet gets the same wording as
// statement or function.
std::string refusal_message(const WordRow& w) {
    const std::string word(w.text);
    if (w.reason == Refusal::not_yet) return word + " is not supported yet";
    return std::string(w.place == WordPlace::statement ? "graphics statements" : "graphics functions") +
           " are not supported: " + word;
}

std::string word_list_markdown() {
    std::string out;
    // keep picks a section's rows and line formats one of them. Pointers are sorted, so the table
    // keeps its own order.
    auto section = [&](std::string_view title, auto&& keep, auto&& line) {
        std::vector<const WordRow*> some;
        for (const WordRow& w : words())
            if (keep(w)) some.push_back(&w);
        if (some.empty()) return;  // a kind the table has no word of
        std::sort(some.begin(), some.end(),
                  [](const WordRow* a, const WordRow* b) { return a->text < b->text; });
        out += "\n";
        out += title;
        out += "\n\n";
        for (const WordRow* w : some) out += line(*w);
        // Sections written as a run leave ", " after the last word, which becomes the line end;
        // sections with one line per word end in a newline already and are left alone.
        if (out.ends_with(", ")) out.replace(out.size() - 2, 2, "\n");
    };
    auto in_run = [](const WordRow& w) { return "`" + std::string(w.text) + "`, "; };
    section(
        "Statements with a syntax of their own:",
        [](const WordRow& w) { return w.kind == WordKind::statement; }, in_run);
    section(
        "Commands (the keyword and a list of arguments):",
        [](const WordRow& w) { return w.kind == WordKind::command; },
        [](const WordRow& w) {
            const std::string args = forms_text(w);
            return "- `" + std::string(w.text) + "`" + (args.empty() ? "" : " " + args) + "\n";
        });
    section(
        "Functions (arguments → result):", [](const WordRow& w) { return w.kind == WordKind::function; },
        [](const WordRow& w) {
            const std::string args = forms_text(w);
            return "- `" + std::string(w.text) + "`" + (args.empty() ? "" : "(" + args + ")") + " → " +
                   std::string(result_text(w.result)) + "\n";
        });
    section(
        "Operators:", [](const WordRow& w) { return w.kind == WordKind::operator_; }, in_run);
    section(
        "Reserved as parts of other statements:",
        [](const WordRow& w) { return w.kind == WordKind::reserved; }, in_run);
    section(
        "Refused, with the message given:", [](const WordRow& w) { return w.kind == WordKind::refused; },
        [](const WordRow& w) { return "- `" + std::string(w.text) + "`: \"" + refusal_message(w) + "\"\n"; });
    return out;
}

}  // namespace qbcall::host::basic
