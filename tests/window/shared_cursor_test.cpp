// BASIC and the cursor routines share the BIOS cursor: CSRLIN and POS(0) see
// where a routine left it, PRINT goes on from there, LOCATE places it for the
// next call, and both BASIC's scrolling and the window's go through INT 10h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

struct BasicRun {
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    std::vector<int> scroll_calls;  // AH of every INT 10h scroll, in order

    BasicRun() {
        auto bios = m.set_service(0x10, {});
        m.set_service(0x10, [this, bios](machine::Registers& r) {
            if (r.ah() == 0x06 || r.ah() == 0x07) scroll_calls.push_back(r.ah());
            bios(r);
        });
    }
    std::vector<std::string> run(const std::string& source) {
        const auto result = host::basic::run_source(caller, source, "T.BAS", {});
        EXPECT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
        return host::basic::screen_rows(m);
    }
};

TEST(SharedCursor, BasicSeesTheCursorTheRoutineLeftAndLocatePlacesIt) {
    BasicRun r;
    const auto rows = r.run(
        "CLS\n"
        "CALL MWINDOW(11, 5, 30, 10)\n"
        "LOCATE 5, 11\n"
        "CALL MPRINT(\"Hello\" + CHR$(13) + CHR$(10) + \"World\", c%, r%)\n"
        "y% = CSRLIN: x% = POS(0)\n"
        "PRINT \"!\";\n"
        "LOCATE 20, 1: PRINT y%; x%; r%; c%\n");
    EXPECT_EQ(rows[4], "          Hello");
    EXPECT_EQ(rows[5], "          World!");
    EXPECT_EQ(rows[19], " 6  16  6  16");
}

TEST(SharedCursor, PrintAfterARoutineCarriesOnAndScrollsThroughTheBios) {
    BasicRun r;
    const auto rows = r.run(
        "CLS\n"
        "LOCATE 24, 1\n"
        "CALL MPRINT(\"log\" + CHR$(10), c%, r%)\n"  // the window (rows 1-24) scrolls
        "PRINT \"basic\"\n"                          // BASIC's own scroll from row 24
        "PRINT r%; c%;\n");
    // The line feed scrolled rows 1-24 once and left the cursor at row 24,
    // column 4; PRINT wrote there and its line end scrolled once more.
    EXPECT_EQ(rows[21], "log");
    EXPECT_EQ(rows[22], "   basic");
    EXPECT_EQ(rows[23], " 24  4");
    EXPECT_EQ(r.scroll_calls.size(), 3u);  // CLS, the window's scroll, PRINT's
}

}  // namespace
