// qbcall run --speaker and --printer: what the speaker played and what the
// print-screen service printed, in host files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/command_line.hpp"
#include "tests/scratch.hpp"

namespace {

using qbcall::test::qbcall;

// Gives each test a folder named after it, so that tests run side by side do not touch each
// other's files.
class DeviceFiles : public ::testing::Test {
protected:
    std::filesystem::path dir =
        qbcall::test::scratch_root() /
        ("qbcall_devices_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears the folder first as well, since a run that broke off may have left files without
    // reaching TearDown.
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the command that reads it starts. Gives the path, ready for a command line.
    std::string file(const std::string& name, const std::string& text = "") {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string slurp(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DeviceFiles, SpeakerWritesTheToneAsAWavFile) {
    const auto prog = file("beep.bas",
                           "OUT &H43, &HB6: OUT &H42, &HA9: OUT &H42, &H4\n"  // divisor 04A9h: 1000 Hz
                           "CALL SPEAKER(1)\nCALL DELAY18TH(9)\nCALL SPEAKER(0)\nPRINT \"beeped\"\n");
    const auto wav = (dir / "beep.wav").string();
    const auto out = qbcall("run --text --speaker " + wav + " " + prog);
    ASSERT_EQ(out.status, 0) << out.text;
    const std::string bytes = slurp("beep.wav");
    // 44 bytes is the size of a plain WAV header. The assertion also guards the subtraction below,
    // which is unsigned and would wrap for a shorter file.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // Half a second of 16-bit samples at 44100 Hz, give or take the first tick.
    const double seconds = static_cast<double>(bytes.size() - 44) / 2 / 44100;
    // DELAY18TH(9) waits nine timer ticks of about 54.9 ms, some 0.494 seconds; one tick either
    // way allows 0.439 to 0.549.
    EXPECT_GT(seconds, 8 * 0.0549);
    EXPECT_LT(seconds, 10 * 0.0549);
}

TEST_F(DeviceFiles, PrinterAppendsEachPrintedScreen) {
    const auto prog = file("print.bas", "CLS\nPRINT \"page one\"\nCALL PRINTSCREEN\n");
    // The file has a line in it beforehand, to show that printing appends and does not start the
    // file anew.
    const auto printer = file("printer.txt", "kept\n");
    const auto out = qbcall("run --text --printer " + printer + " " + prog);
    ASSERT_EQ(out.status, 0) << out.text;
    const std::string printed = slurp("printer.txt");
    EXPECT_EQ(printed.substr(0, 14), "kept\npage one\n");
    // One line break from "kept" and 25 from the rows of the screen, blank rows included.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 26);
}

TEST_F(DeviceFiles, LprintAndPrintScreenLandOnOnePrinter) {
    const auto prog =
        file("lprint.bas",
             "CLS\nPRINT \"on screen\"\nLPRINT \"caf\"; CHR$(130); 1\nCALL PRINTSCREEN\n"
             "LPRINT USING \"##.#\"; 2.26\nOPEN \"LPT1:\" FOR OUTPUT AS #1: PRINT #1, \"via open\": CLOSE\n");
    const auto printer = file("lprint.txt", "");
    const auto out = qbcall("run --text --printer " + printer + " " + prog);
    ASSERT_EQ(out.status, 0) << out.text;
    const std::string printed = slurp("lprint.txt");
    // The LPRINT line in UTF-8, the screen page (25 lines) after it, then the rest in order.
    EXPECT_EQ(printed.substr(0, 19), "caf\xC3\xA9 1 \non screen\n");
    // USING rounds 2.26 to one decimal in a field of four, " 2.3". What goes through LPT1: follows
    // it in the same file.
    EXPECT_EQ(printed.substr(printed.size() - 14), " 2.3\nvia open\n");
    // One LPRINT line, 25 screen rows and the two lines at the end.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 28);
}

TEST_F(DeviceFiles, FilesThatCannotBeWrittenAreNamedBeforeTheRun) {
    const auto prog = file("print.bas", "PRINT \"ran\"\n");
    for (const std::string option : {"--printer", "--speaker"}) {
        SCOPED_TRACE(option);
        // The parent folders do not exist, so the file cannot be created.
        const auto out =
            qbcall("run --text " + option + " " + (dir / "no" / "such" / "file").string() + " " + prog);
        EXPECT_EQ(out.status, 2);
        EXPECT_NE(out.text.find(option + ": cannot write"), std::string::npos) << out.text;
        // The program would print "ran" at once, so its absence shows that the option was checked
        // before the program started.
        EXPECT_EQ(out.text.find("ran"), std::string::npos) << out.text;
    }
}

}  // namespace
