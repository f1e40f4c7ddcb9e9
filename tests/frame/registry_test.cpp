/*
 * Checks the table of routines from two sides: the first two tests walk the whole list for
 * repeated names and argument counts, and the last looks single names up through find.
 */
#include "frame/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using qbcall::frame::Registry;

TEST(Registry, ListsAll128RoutinesOnce) {
    const auto all = Registry::standard().all();
    EXPECT_EQ(all.size(), 128u);
    std::set<std::string_view> names;
    for (const auto& r : all) {
        // The second member is false when the name is already in the set, so 127 distinct names
        // plus one repeat fail here though the size is 128.
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_LE(r.name.size(), 11u) << r.name;
        EXPECT_LE(r.arg_count, 10) << r.name;
    }
}

TEST(Registry, ArgumentCountsAtTheExtremes) {
    const auto all = Registry::standard().all();
    std::vector<std::string> none;
    for (const auto& r : all)
        if (r.arg_count == 0) none.emplace_back(r.name);
    // Sorted so that the order of the table does not matter.
    std::sort(none.begin(), none.end());
    EXPECT_EQ(none, (std::vector<std::string>{"CLREOL", "CLRKBD", "MDELCHR", "MINSCHR", "MMCURSOROFF",
                                              "MMCURSORON", "PRINTSCREEN"}));
    // Of equal counts max_element gives the first, so a ten-argument routine listed before
    // MAKEWINDOW would fail the name check.
    const auto most = std::max_element(
        all.begin(), all.end(), [](const auto& a, const auto& b) { return a.arg_count < b.arg_count; });
    EXPECT_EQ(most->name, "MAKEWINDOW");
    EXPECT_EQ(most->arg_count, 10);
}

TEST(Registry, FindsNamesInAnyCase) {
    const auto& reg = Registry::standard();
    ASSERT_NE(reg.find("qprint"), nullptr);
    EXPECT_EQ(reg.find("QPrint")->name, "QPRINT");
    EXPECT_EQ(reg.find("XQPRINTD")->module, "XQPRINT");
    // The module drops an E, so it cannot be derived from the routine's name.
    EXPECT_EQ(reg.find("WRITEBITF")->module, "WRITBITF");
    EXPECT_EQ(reg.find("DOSINKEY")->folder, "devices");
    EXPECT_EQ(reg.find("NOSUCH"), nullptr);
    EXPECT_TRUE(reg.find("QPRINT")->built());
}
