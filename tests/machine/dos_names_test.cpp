/*
 * Checks how host file names become DOS 8.3 names and how the text a program passes is taken
 * apart, without building a machine. Lists of host names go through a DirectoryIndex, and the
 * resulting map from host name to DOS name is compared as a whole. The parser and the search
 * templates are called directly, with tables of input and expected result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "machine/dos/directory_index.hpp"
#include "machine/dos/names.hpp"

namespace qbcall::machine::dos {
namespace {

// Keying the result by host name makes two runs comparable whatever order the names were given in.
std::map<std::string, std::string> aliases(std::vector<std::string> host) {
    std::vector<DirectoryIndex::HostName> names;
    for (auto& h : host) names.push_back({h, false});
    const DirectoryIndex index(std::move(names));
    std::map<std::string, std::string> out;
    for (const auto& e : index.entries()) out[e.host] = e.dos;
    return out;
}

TEST(DosNames, ShortNamesAndAliases) {
    const auto a =
        aliases({"readme.txt", "README.TXT", "Makefile", "archive.tar.gz", ".profile", "a b.c", "con",
                 "nul.txt", "caf\xC3\xA9.txt", "Long File Name.html", "long file name.htm", "x.y"});
    // An extension starts at the last dot, and a changed stem is cut to make room for ~N:
    // "archive.tar" loses its dot and becomes ARCHIV~1. Spaces vanish, while each of the two UTF-8
    // bytes of the accented letter turns into an underscore. The two long names share LONGFI and
    // HTM, so they take ~1 and ~2.
    const std::map<std::string, std::string> expected = {
        {"README.TXT", "README.TXT"},    // the upper-case one keeps the name
        {"readme.txt", "README~1.TXT"},  // its clash gets an alias
        {"Makefile", "MAKEFILE"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {".profile", "PROFIL~1"},
        {"a b.c", "AB~1.C"},
        {"con", "CON~1"},  // a device name is never a host file's name
        {"nul.txt", "NUL~1.TXT"},
        {"caf\xC3\xA9.txt", "CAF__~1.TXT"},
        {"Long File Name.html", "LONGFI~1.HTM"},
        {"long file name.htm", "LONGFI~2.HTM"},
        {"x.y", "X.Y"},
    };
    EXPECT_EQ(a, expected);
}

TEST(DosNames, AliasesDoNotDependOnListingOrder) {
    std::vector<std::string> host;
    for (int i = 0; i < 300; ++i) host.push_back("Report for week " + std::to_string(i) + ".txt");
    host.push_back("REPORT~1.TXT");  // a real name that looks like an alias keeps it
    const auto first = aliases(host);
    // A fixed seed gives the same shuffle on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::shuffle(host.begin(), host.end(), rng);
    EXPECT_EQ(aliases(host), first);
    EXPECT_EQ(first.at("REPORT~1.TXT"), "REPORT~1.TXT");
    // Numbers past 9 shorten the name so that it still fits 8 characters.
    std::vector<std::string> dos;
    for (const auto& [h, d] : first) dos.push_back(d);
    std::sort(dos.begin(), dos.end());
    EXPECT_EQ(std::adjacent_find(dos.begin(), dos.end()), dos.end());  // all distinct
    for (const auto& d : dos) EXPECT_TRUE(fits_83(d)) << d;
    // The stem gives up a letter for each extra digit: REPOR~10 is 5 + 3 characters and REPO~100
    // is 4 + 4.
    EXPECT_NE(std::find(dos.begin(), dos.end(), "REPOR~10.TXT"), dos.end());
    EXPECT_NE(std::find(dos.begin(), dos.end(), "REPO~100.TXT"), dos.end());
}

TEST(DosNames, ParsePath) {
    struct Case {
        const char* text;
        ParseError error;
        int drive;  // -1: none given
        bool absolute;
        std::vector<std::string> components;
    };
    // The place of the fault picks the error: a wildcard in a directory part ("a*\x") is bad_path,
    // while one in the last part ("a?b") is bad_final. Drives count from 0, so c: is 2. Parts that
    // are too long are cut, not refused.
    const Case cases[] = {
        {"c:\\qb\\lib\\x.bas", ParseError::none, 2, true, {"QB", "LIB", "X.BAS"}},
        {"a:file", ParseError::none, 0, false, {"FILE"}},
        {"/dos/./x", ParseError::none, -1, true, {"DOS", ".", "X"}},
        {"..\\up", ParseError::none, -1, false, {"..", "UP"}},
        {"verylongname.text", ParseError::none, -1, false, {"VERYLONG.TEX"}},
        {"name.", ParseError::none, -1, false, {"NAME"}},
        {"sub\\", ParseError::none, -1, false, {"SUB"}},
        {"1:x", ParseError::bad_path, -1, false, {}},
        {"a\\\\b", ParseError::bad_path, -1, false, {}},
        {"nul\\x", ParseError::bad_path, -1, false, {}},
        {"a*\\x", ParseError::bad_path, -1, false, {}},
        {"x\\a.b.c", ParseError::bad_final, -1, false, {}},
        {".txt", ParseError::bad_final, -1, false, {}},
        {"a?b", ParseError::bad_final, -1, false, {}},
    };
    for (const auto& c : cases) {
        const auto r = parse_path(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        if (c.error != ParseError::none) continue;
        EXPECT_EQ(r.name.drive.has_value() ? int(*r.name.drive) : -1, c.drive) << c.text;
        EXPECT_EQ(r.name.absolute, c.absolute) << c.text;
        EXPECT_EQ(r.name.components, c.components) << c.text;
    }
    // With the second argument true, the wildcard refused in the table above is accepted in the
    // last part.
    EXPECT_EQ(parse_path("a?b", true).error, ParseError::none);
}

TEST(DosNames, SearchTemplates) {
    // A good template has eleven characters, so the five of "<bad>" cannot be mistaken for one.
    auto t = [](const char* pattern) {
        const auto f = search_template(pattern);
        return f ? std::string(f->begin(), f->end()) : std::string("<bad>");
    };
    EXPECT_EQ(t("*.*"), "???????????");
    EXPECT_EQ(t("*"), "????????   ");
    EXPECT_EQ(t("A*B.TXT"), "A???????TXT");
    EXPECT_EQ(t("a?c.t*"), "A?C     T??");
    EXPECT_EQ(t("LONGFILENAME.TEXT"), "LONGFILETEX");
    EXPECT_EQ(t("A<B"), "<bad>");
    // "*" leaves the extension as three blanks. "." has a blank extension and matches, with
    // question marks accepting the blanks in its stem; "A.TXT" fails on TXT.
    EXPECT_TRUE(template_matches(*search_template("*"), eleven_byte_form(".")));
    EXPECT_FALSE(template_matches(*search_template("*"), eleven_byte_form("A.TXT")));
}

}  // namespace
}  // namespace qbcall::machine::dos
