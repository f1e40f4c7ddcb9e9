// Every program in examples/ runs to its end in a batch run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cli/cp437.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "machine/video_frame.hpp"
#include "routines/registry.hpp"
#include "tests/basic/read_file.hpp"

using namespace qbcall;

namespace {

using testing_support::read_file;

// What an interactive example is given in a batch run: its keys and mouse.
struct ScriptedInput {
    std::string_view keys;
    std::string_view mouse;
};

// The menu of devices.bas: a click on Caps Lock, then the keys take the bar
// to Num Lock, Serial port, back to Caps Lock and down to Quit, answered n,
// then (F1 ignored) y. The menu polls the keyboard before the mouse, and a
// script step arrives at the driver's next poll, so the first key ("x",
// which the menu ignores) is read in the same pass as the click's press.
constexpr ScriptedInput devices_input{
    "x{Down}{Enter}{Down}{Enter}{Up}{Up}{Enter}{Down 4}{Enter}n{Enter}{F1}y", "move 48,48; click left"};

// The sprite steered right a while, then Esc (examples/sprite.keys, which
// the reproducible runs take too).
constexpr ScriptedInput sprite_input{"{Right 30}{Esc}", ""};

ScriptedInput input_for(const std::filesystem::path& file) {
    if (file.filename() == "devices.bas") return devices_input;
    if (file.filename() == "sprite.bas") return sprite_input;
    return {};
}

// Runs the example on the machine given (a fresh default one when none is);
// inspect looks at the machine after the run.
std::vector<std::string> run_example(const std::filesystem::path& file, host::basic::RunResult& result,
                                     ScriptedInput input,
                                     const std::function<void(machine::Machine&)>& inspect = {},
                                     machine::Machine* on = nullptr) {
    machine::Machine fresh;
    machine::Machine& m = on != nullptr ? *on : fresh;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(input.keys)));
    m.mouse().set_source(std::make_unique<machine::ScriptedMouse>(input.mouse));
    const auto dir = file.parent_path();
    result = host::basic::run_source(caller, *read_file(file), file.filename().string(),
                                     [&](const std::string& name) { return read_file(dir / name); });
    if (inspect) inspect(m);
    return host::basic::screen_rows(m);
}

TEST(BasicExamples, AllRunToTheirEnd) {
    const std::filesystem::path dir = std::filesystem::path(QBCALL_SOURCE_DIR) / "examples";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".bas") continue;
        ++count;
        host::basic::RunResult result;
        // A graphics example's screen is the adapter's picture.
        bool drawn = false;
        const auto rows =
            run_example(entry.path(), result, input_for(entry.path()), [&](machine::Machine& m) {
                machine::Frame frame;
                if (machine::render_frame(m.video_card(), m.memory(), frame))
                    for (const auto& p : frame.pixels) drawn = drawn || p != machine::Rgb{};
            });
        // A viewer that polls for keys ends when its key script is used up.
        EXPECT_TRUE(result.status == host::basic::RunStatus::ended ||
                    result.status == host::basic::RunStatus::keys_used_up)
            << entry.path() << ": " << result.describe();
        bool written = false;
        for (const auto& r : rows) written = written || !r.empty();
        EXPECT_TRUE(written || drawn) << entry.path();
    }
    EXPECT_GE(count, 7);
}

TEST(BasicExamples, StringsExampleShowsTheRoutinesResults) {
    host::basic::RunResult result;
    const auto rows =
        run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "strings.bas", result, {});
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_EQ(rows[0], "Stripped: [QuickBASIC strings] length 18");
    EXPECT_EQ(rows[2], "Reversed: SGNIRTS CISABKCIUQ");
    EXPECT_EQ(rows[4], "2024 in base 2: 11111101000");
}

TEST(BasicExamples, ConsoleExampleShowsTheLogTheStatusLineAndTheChart) {
    host::basic::RunResult result;
    std::uint16_t opened_line_attr = 0;
    auto rows = run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "console.bas", result, {},
                            [&](machine::Machine& m) {
                                // Row 10, column 30: a cell of the last line the log's scroll opened.
                                opened_line_attr =
                                    m.memory().read8(machine::colour_segment, (9 * 80 + 29) * 2 + 1);
                            });
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    for (auto& row : rows) {
        std::string glyphs;
        for (const char ch : row) glyphs += cli::cp437_glyph(static_cast<std::uint8_t>(ch));
        row = glyphs;
    }
    const std::vector<std::string> expected = {
        "",
        " ┌[ Log ]───────────────────────────────┐    Load per hour",
        " │job  7        done in 21 s            │                      ▄▄",
        " │job  8        done in 24 s            │                      ██",
        " │job  9        done in 27 s            │          ██          ██",
        " │job 10        done in 30 s            │          ██       ██ ██",
        " │job 11        done in 33 s            │       ▄▄ ██       ██ ██",
        " │job 12        done in 36 s            │       ██ ██    ▄▄ ██ ██",
        " │a line too long for the window wraps a│       ██ ██    ██ ██ ██ ▄▄",
        " │t its edge                            │    ██ ██ ██    ██ ██ ██ ██",
        " └──────────────────────────────────────┘    ██ ██ ██ ██ ██ ██ ██ ██",
        "                                             1  2  3  4  5  6  7  8",
        " 12 jobs logged; the log's cursor is at row 10 column 13",
    };
    ASSERT_EQ(rows.size(), 25u);
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], r < expected.size() ? expected[r] : "") << "row " << r + 1;
    EXPECT_EQ(opened_line_attr, 0x1E);  // yellow on blue, the window's own colours
}

TEST(BasicExamples, DevicesMenuAnswersKeysAndTheMouse) {
    host::basic::RunResult result;
    const auto rows = run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "devices.bas",
                                  result, devices_input);
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    // The result window's lines, newest at the bottom (row 11).
    auto shown = [&](int row) {
        const auto& r = rows[static_cast<std::size_t>(row - 1)];
        return r.size() > 30 ? r.substr(30) : std::string{};
    };
    const std::vector<std::string> expected = {
        "Mouse with 2 buttons",
        "Insert 0, Caps-1, Num 0, Scroll 0",  // the click
        "Insert 0, Caps-1, Num-1, Scroll 0",  // Down, Enter
        "COM1 9600 8N1, no carrier",
        "Insert 0, Caps 0, Num-1, Scroll 0",  // Up twice: Caps Lock again
        "Quit? Y/N",
        "Staying",    // n is N: not Y
        "Quit? Y/N",  // F1 is ignored, y is Y
    };
    for (int row = 4; row <= 11; ++row) EXPECT_EQ(shown(row), expected[static_cast<std::size_t>(row - 4)]);
    EXPECT_EQ(rows[23], "Goodbye.");
}

TEST(BasicExamples, DevicesMenuShowsTheMachineAndBeeps) {
    machine::Machine m;
    m.speaker().record_spans();
    m.serial().set_carrier(1, true);
    host::basic::RunResult result;
    const auto rows =
        run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "devices.bas", result,
                    {"{Enter}{Down}{Enter}{Down}{Enter}{Down 3}{Enter}{Down}{Enter}{Esc}", ""}, {}, &m);
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    const std::vector<std::string> expected = {
        "Mouse with 2 buttons",
        "Memory 640 KB, printers 1, serial 2, game 0",
        "DOS 5.00",
        "Extended 384 KB, no expanded memory",
        "COM1 9600 8N1, carrier on",
        "Beep",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = rows[5 + i];  // six results: rows 6 to 11, the newest last
        EXPECT_EQ(row.size() > 30 ? row.substr(30) : std::string{}, expected[i]);
    }
    // One tone of 880 Hz while DELAY18TH waited for three ticks to begin.
    const auto spans = m.speaker().spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].divisor, 1356u);
    EXPECT_GT(spans[0].end - spans[0].start, 2 * machine::timing::tick);
    EXPECT_LE(spans[0].end - spans[0].start, 3 * machine::timing::tick);
    EXPECT_FALSE(m.speaker().sounding());
    EXPECT_TRUE(m.serial().port(1)->dtr());
}

TEST(BasicExamples, SpriteFliesOverTheLandscapeUntilEsc) {
    host::basic::RunResult result;
    std::map<int, int> colours;
    int first_ship_x = -1;
    run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "sprite.bas", result, sprite_input,
                [&](machine::Machine& m) {
                    for (unsigned y = 0; y < 200; ++y)
                        for (unsigned x = 0; x < 320; ++x) {
                            const int c = m.video_card().get_pixel(0, x, y);
                            ++colours[c];
                            if (c == 3 && first_ship_x < 0) first_ship_x = static_cast<int>(x);
                        }
                    // The landscape: hills, the meadow, the house's walls, roof and door.
                    EXPECT_EQ(m.video_card().get_pixel(0, 100, 130), 6);
                    EXPECT_EQ(m.video_card().get_pixel(0, 10, 195), 2);
                    EXPECT_EQ(m.video_card().get_pixel(0, 200, 170), 12);
                    EXPECT_EQ(m.video_card().get_pixel(0, 218, 140), 4);
                    EXPECT_EQ(m.video_card().get_pixel(0, 216, 170), 6);
                });
    // Esc ended it, with the ship shown through its mask (never the mask's
    // 255) and moved on from where it started (x 24).
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_GT(colours[3], 10);  // the dome
    EXPECT_GT(colours[8], 20);  // the hull
    EXPECT_EQ(colours[255], 0);
    EXPECT_GT(first_ship_x, 24 + 10);
}

}  // namespace
