/*
 * Checks the table of routines that the program looks names up in, reading it only through the
 * shared registry. The tests cover the table's size and limits, lookup by name, and the agreement
 * between families, folders and the source tree. The last of these looks for real files under the
 * source directory, so renaming a source file without its table entry fails here.
 */
#include "frame/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "routines/registry.hpp"

using qbcall::frame::Registry;

TEST(Registry, ListsAll128RoutinesOnce) {
    const auto all = qbcall::routines::registry().all();
    EXPECT_EQ(all.size(), 128u);
    std::set<std::string_view> names;
    for (const auto& r : all) {
        // The insertion reports false for a name already in the set, which is how a duplicate
        // shows.
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_LE(r.name.size(), 11u) << r.name;
        EXPECT_LE(r.arg_count, 10) << r.name;
    }
}

TEST(Registry, ArgumentCountsAtTheExtremes) {
    const auto all = qbcall::routines::registry().all();
    std::vector<std::string> none;
    for (const auto& r : all)
        if (r.arg_count == 0) none.emplace_back(r.name);
    // The expected list is alphabetical, so the order of the table does not matter here.
    std::sort(none.begin(), none.end());
    EXPECT_EQ(none, (std::vector<std::string>{"CLREOL", "CLRKBD", "MDELCHR", "MINSCHR", "MMCURSOROFF",
                                              "MMCURSORON", "PRINTSCREEN"}));
    // Among equal counts the first one wins: a routine with 10 arguments placed before MAKEWINDOW
    // would fail the name check, one placed after it would not.
    const auto most = std::max_element(
        all.begin(), all.end(), [](const auto& a, const auto& b) { return a.arg_count < b.arg_count; });
    EXPECT_EQ(most->name, "MAKEWINDOW");
    EXPECT_EQ(most->arg_count, 10);
}

TEST(Registry, FindsNamesInAnyCase) {
    const auto& reg = qbcall::routines::registry();
    // Stops the test on a failed lookup, since the next line dereferences the same entry.
    ASSERT_NE(reg.find("qprint"), nullptr);
    EXPECT_EQ(reg.find("QPrint")->name, "QPRINT");
    // A routine's module may differ from its name: XQPRINTD lives in XQPRINT, and WRITEBITF in
    // WRITBITF, spelled without the E.
    EXPECT_EQ(reg.find("XQPRINTD")->module, "XQPRINT");
    EXPECT_EQ(reg.find("WRITEBITF")->module, "WRITBITF");
    EXPECT_EQ(reg.find("DOSINKEY")->folder, "devices");
    EXPECT_EQ(reg.find("NOSUCH"), nullptr);
    EXPECT_TRUE(reg.find("QPRINT")->built());
}

// The families come in family order, each routine's folder is its family's,
// a family's routines stand together, and each routine's module is a source
// file of that folder: a table included under the wrong family, or a routine
// filed in another family's table, shows here.
TEST(Registry, EachRoutineSitsInItsFamilysFolder) {
    const auto& reg = qbcall::routines::registry();
    std::vector<std::string_view> folders;
    for (const auto& f : reg.families()) folders.push_back(f.folder);
    EXPECT_EQ(folders, (std::vector<std::string_view>{"screen", "window", "text", "files", "datetime", "bits",
                                                      "devices"}));
    std::vector<std::string_view> order;
    for (const auto& r : reg.all()) {
        // A folder is noted only when it changes, so a family split in two appears twice: screen,
        // window, screen gives three entries and fails the comparison below.
        if (order.empty() || order.back() != r.folder) order.push_back(r.folder);
        std::string module(r.module);
        // Modules are named in capitals but their files in lower case: XQPRINT becomes
        // xqprint.cpp.
        std::transform(module.begin(), module.end(), module.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto source = std::filesystem::path(QBCALL_SOURCE_DIR) / r.folder / (module + ".cpp");
        EXPECT_TRUE(std::filesystem::is_regular_file(source)) << r.name << ": " << source;
    }
    // This also fails for a family without routines, as its folder would never be noted.
    EXPECT_EQ(order, folders);
    for (const auto& f : reg.families()) EXPECT_FALSE(f.title.empty()) << f.folder;
}
