// The language table: every word it lists is reserved, found where it
// stands and documented, and docs/basic.md's list is what the table makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/lang/words.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

namespace {

using namespace qbcall;
using host::basic::WordKind;
using host::basic::WordPlace;

// Both marks end in a newline and are searched for byte by byte, so the generated list starts on
// the line after this one. A mark reworded here must be reworded in docs/basic.md too, or the
// searches return npos.
constexpr std::string_view begin_mark =
    "<!-- The list of words is made from host/basic/lang/language.def. -->\n";
constexpr std::string_view end_mark = "<!-- End of the list of words. -->\n";

std::string doc_path() {
    return std::string(QBCALL_SOURCE_DIR) + "/docs/basic.md";
}

// Binary mode keeps line endings as they stand, so the comparison is exact. A file that cannot be
// opened gives an empty string, which the callers notice when they assert that the marks were
// found.
std::string read_doc() {
    std::ifstream in(doc_path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each call builds a fresh machine, so no program sees what an earlier one left behind. The result
// is returned by value and outlives the machine, library and caller. The name T.BAS is what
// reports begin with.
host::basic::RunResult run(const std::string& source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    return host::basic::run_source(caller, source, "T.BAS", {});
}

// QBCALL_UPDATE_DOCS=1 writes the list the table makes into docs/basic.md.
TEST(LanguageTable, DocumentedListIsWhatTheTableMakes) {
    std::string doc = read_doc();
    const auto begin = doc.find(begin_mark);
    const auto end = doc.find(end_mark);
    ASSERT_NE(begin, std::string::npos) << "docs/basic.md has no list of words";
    ASSERT_NE(end, std::string::npos);
    // The range runs from just past the begin mark up to the end mark, so replacing it leaves both
    // marks in place for the next run to find.
    const auto from = begin + begin_mark.size();
    const std::string made = host::basic::word_list_markdown();
    // Only the variable's presence counts: setting it to 0 still rewrites the file. The test then
    // returns without comparing anything.
    if (std::getenv("QBCALL_UPDATE_DOCS") != nullptr) {
        doc.replace(from, end - from, made);
        std::ofstream(doc_path(), std::ios::binary) << doc;
        return;
    }
    EXPECT_EQ(doc.substr(from, end - from), made)
        << "docs/basic.md's list of words is out of date: run this test with QBCALL_UPDATE_DOCS=1";
}

// Beyond the list the table makes, the text describes every statement,
// command and function the host runs: each one's name stands in code
// (between backticks) somewhere in the rest of docs/basic.md.
TEST(LanguageTable, EveryWordTheHostRunsIsDescribedInTheText) {
    const std::string doc = read_doc();
    const auto begin = doc.find(begin_mark);
    const auto end = doc.find(end_mark);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The generated list is cut out because it names the words itself; left in, it could satisfy
    // the check without any description in the text.
    const std::string prose = doc.substr(0, begin) + doc.substr(end);
    // The spans of text between backticks.
    std::vector<std::string_view> code;
    // Backticks are paired in order of appearance. A three-backtick fence works too: its first two
    // make an empty span, and its third pairs with the first of the closing fence, so the whole
    // block becomes one span. A stray backtick would shift every later pair.
    for (std::size_t at = prose.find('`'); at != std::string::npos;) {
        const auto close = prose.find('`', at + 1);
        if (close == std::string::npos) break;
        // The spans are views into prose, which must stay alive and unchanged while they are used.
        code.emplace_back(std::string_view(prose).substr(at + 1, close - at - 1));
        at = prose.find('`', close + 1);
    }
    // The dollar sign counts as part of a name, so LEFT$ in the text does not pass for a
    // description of LEFT.
    const auto part_of_name = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
               c == '_';
    };
    const auto named = [&](std::string_view word) {
        for (const std::string_view span : code) {
            // A hit inside a longer name is passed over and the search resumes one character on.
            // In PRINT INT(x), INT is found at 2 and rejected because R precedes it, then accepted
            // at 6.
            for (auto at = span.find(word); at != std::string_view::npos; at = span.find(word, at + 1)) {
                const bool starts = at == 0 || !part_of_name(span[at - 1]);
                const auto after = at + word.size();
                const bool ends = after == span.size() || !part_of_name(span[after]);
                if (starts && ends) return true;
            }
        }
        return false;
    };
    for (const auto& w : host::basic::words()) {
        if (w.kind != WordKind::statement && w.kind != WordKind::command && w.kind != WordKind::function)
            continue;
        EXPECT_TRUE(named(w.text)) << w.text << " is not described in docs/basic.md";
    }
}

TEST(LanguageTable, EveryWordIsFoundWhereItStandsAndReserved) {
    for (const auto& w : host::basic::words()) {
        SCOPED_TRACE(std::string(w.text));
        const bool dollar = w.text.ends_with('$');
        switch (w.kind) {
        case WordKind::function: {
            const auto* rule = host::basic::find_builtin(w.text);
            ASSERT_NE(rule, nullptr);
            // Addresses are compared, not contents: the rule must point at the forms in this very
            // table row. That is why the loop takes each row by reference.
            EXPECT_EQ(rule->forms, &w.forms);
            EXPECT_TRUE(rule->whole || rule->real || rule->str);
            EXPECT_EQ(host::basic::function_word(w.text), &w);
            break;
        }
        case WordKind::command: {
            const auto* rule = host::basic::find_command(w.text);
            ASSERT_NE(rule, nullptr);
            EXPECT_NE(rule->run, nullptr);
            EXPECT_EQ(host::basic::statement_word(w.text), &w);
            break;
        }
        case WordKind::statement:
            EXPECT_EQ(host::basic::statement_word(w.text), &w);
            break;
        case WordKind::refused:
            EXPECT_EQ(w.place == WordPlace::statement ? host::basic::statement_word(w.text)
                                                      : host::basic::function_word(w.text),
                      &w);
            break;
        default:
            break;
        }
        // A $ function leaves the word without it a name (CONST LEFT = 75).
        EXPECT_EQ(host::basic::is_reserved_word(w.text), w.kind != WordKind::refused);
        if (dollar) {
            // LEFT$ gives LEFT, which may be reserved only if the table has a row for LEFT itself
            // that is not a refused one.
            const std::string_view bare = w.text.substr(0, w.text.size() - 1);
            bool own_row = false;
            for (const auto& other : host::basic::words())
                own_row = own_row || (other.text == bare && other.kind != WordKind::refused);
            EXPECT_EQ(host::basic::is_reserved_word(bare), own_row);
        }
    }
}

TEST(LanguageTable, ArgumentFormsAreReadOnce) {
    const auto* instr = host::basic::function_word("INSTR");
    ASSERT_NE(instr, nullptr);
    EXPECT_EQ(instr->forms.letters, "lss");
    EXPECT_TRUE(instr->forms.optional_first);
    const auto* input = host::basic::function_word("INPUT$");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->forms.letters, "ll");
    // INPUT$ takes one or two arguments, and only the second may be written with a hash; the
    // positions passed to may_follow_hash count from 0.
    EXPECT_EQ(input->forms.required, 1u);
    EXPECT_FALSE(input->forms.may_follow_hash(0));
    EXPECT_TRUE(input->forms.may_follow_hash(1));
}

// A reserved word cannot be a variable: the assignment is refused, not
// taken into a variable nobody can read.
TEST(LanguageTable, ReservedWordsAreNoVariables) {
    for (const auto& w : host::basic::words()) {
        // DATA = 2 is a DATA statement: its items are the text as written.
        if (w.kind == WordKind::refused || w.text.ends_with('$') || w.text == "DATA") continue;
        SCOPED_TRACE(std::string(w.text));
        const auto result = run(std::string(w.text) + " = 2\n");
        EXPECT_EQ(result.status, host::basic::RunStatus::syntax_error) << result.describe();
    }
}

TEST(LanguageTable, RefusedWordsSayWhy) {
    for (const auto& w : host::basic::words()) {
        if (w.kind != WordKind::refused) continue;
        SCOPED_TRACE(std::string(w.text));
        // The word is placed where its kind would be looked up, which fixes the column expected
        // below: 1 when it opens the line, 5 when it follows the four characters of "x = ".
        const std::string source = w.place == WordPlace::statement ? std::string(w.text) + " 1\n"
                                                                   : "x = " + std::string(w.text) + "(1)\n";
        const auto result = run(source);
        EXPECT_EQ(result.status, host::basic::RunStatus::syntax_error);
        EXPECT_EQ(result.describe(), "T.BAS:1:" + std::string(w.place == WordPlace::statement ? "1" : "5") +
                                         ": " + host::basic::refusal_message(w));
    }
}

// An empty report means that the program must run to its normal end; otherwise the text must match
// the run's description exactly.
struct Named {
    const char* source;
    const char* report;
};

// Names that are QuickBASIC's own words, and names that only look like them.
TEST(LanguageTable, NamesOfWords) {
    const Named cases[] = {
        {"freefile = 2: PRINT freefile\n", "T.BAS:1:1: Syntax error"},
        {"erl = 4: PRINT erl\n", "T.BAS:1:1: Syntax error"},
        {"CONST LEFT = 75, RIGHT = 77\nmid = 3\nPRINT LEFT; RIGHT; mid\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto result = run(c.source);
        if (*c.report == 0)
            EXPECT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
        else
            EXPECT_EQ(result.describe(), c.report);
    }
}

}  // namespace
