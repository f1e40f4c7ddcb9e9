// The text pages of SCREEN 0 and the statements that choose them: SCREEN
// 0 [, [colorswitch] [, [apage] [, vpage]]], PCOPY, WIDTH, VIEW PRINT and
// the SCREEN(row, column [, colour]) function.
//
// The adapter's buffer holds eight text pages, 4 KiB apart in 80 columns and
// 2 KiB apart in 40. BASIC writes the active page (its own choice, which the
// BIOS does not know) and the display shows the visible one, which is the
// BIOS's displayed page: selecting it (INT 10h function 05h) sets 0040:0062,
// the page start at 0040:004E and the controller's start address. The
// cursor of each page is the BIOS's cursor slot of that page.
#include <array>
#include <optional>
#include <span>

#include "host/basic/code/graphics_statements.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/graphics.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace bda = machine::bda;

namespace {
constexpr std::uint8_t video_int = 0x10;
}  // namespace

void Console::set_active_page(std::uint8_t page) {
    active_page_ = page;
    pending_wrap_ = false;
    sync_geometry();
}

void Console::set_view(std::uint16_t top, std::uint16_t bottom) {
    view_top_ = top;
    view_bottom_ = bottom;
    view_set_ = true;
    locate(top, 1);
}

void Console::reset_view() {
    view_top_ = 1;
    view_bottom_ = static_cast<std::uint16_t>(rows_ - 1);
    view_set_ = false;
}

bool Console::set_mode(std::uint8_t mode) {
    machine::Registers regs;
    regs.ax = mode;
    machine_->interrupt(video_int, regs);
    if (machine_->memory().read8(bda::segment, bda::video_mode) != mode) return false;
    active_page_ = 0;
    sync_geometry();
    reset_view();
    pending_wrap_ = false;
    row_ = 1;
    column_ = 1;
    if (key_line_) draw_key_line();
    end_output();
    return true;
}

machine::CharAttr Console::cell(std::uint16_t row, std::uint16_t column) {
    sync_geometry();
    const auto offset = static_cast<std::uint16_t>(page_ + ((row - 1) * columns_ + (column - 1)) * 2);
    const auto& mem = machine_->memory();
    return {mem.read8(segment_, offset), mem.read8(segment_, static_cast<std::uint16_t>(offset + 1))};
}

namespace {

using Args = std::vector<NodePtr>;

bool given(const Args& args, std::size_t k) {
    return k < args.size() && args[k] != nullptr;
}

std::uint8_t page_argument(Runtime& rt, const NodePtr& node) {
    const std::int32_t page = node->whole(rt);
    if (page < 0 || page >= rt.console.pages()) fail(Error::illegal_function_call);
    return static_cast<std::uint8_t>(page);
}

void select_visible_page(Runtime& rt, std::uint8_t page) {
    machine::Registers regs;
    regs.ax = static_cast<std::uint16_t>(0x0500 | page);
    rt.machine->interrupt(video_int, regs);
}

// Whether the display can show the mode: none on the monochrome adapter;
// the CGA has SCREEN 1 and 2, the EGA up to 10, the VGA all.
bool adapter_has(const machine::Machine& m, const ScreenMode& mode) {
    if (m.display() == machine::Display::monochrome) return false;
    auto rank = [](machine::Adapter a) {
        return a == machine::Adapter::cga ? 0 : a == machine::Adapter::ega ? 1 : 2;
    };
    return rank(m.config().adapter) >= rank(mode.least);
}

// A mode set through the BIOS (a cleared screen), and the graphics state
// for it; null: SCREEN 0 in 80 columns.
void switch_mode(Runtime& rt, const ScreenMode* target) {
    const bool mono = rt.machine->display() == machine::Display::monochrome;
    if (!rt.console.set_mode(target ? target->bios_mode : mono ? 7 : 3)) fail(Error::illegal_function_call);
    rt.graphics.enter(target);
    if (target) rt.console.set_graphics_colour(static_cast<std::uint8_t>(rt.graphics.foreground()));
}

// SCREEN mode [, [colorswitch] [, [apage] [, vpage]]]: a mode the table has
// and the adapter can show, set through the BIOS when it is not the one in
// use (which clears the screen); a left-out mode keeps the one in use, so
// SCREEN , , a, v only changes pages. A left-out active page stays; a
// left-out visible page follows a given active page, else stays. The
// colour switch chooses colour or grey on a composite monitor, which the
// modelled displays do not have, so it changes nothing.
void screen(Runtime& rt, const Args& args) {
    const ScreenMode* current = rt.graphics.mode();
    const std::int32_t number = given(args, 0) ? args[0]->whole(rt) : current ? current->number : 0;
    const ScreenMode* target = nullptr;
    if (number != 0) {
        target = find_screen_mode(number);
        if (target == nullptr || !adapter_has(*rt.machine, *target)) fail(Error::illegal_function_call);
    }
    if (given(args, 1)) (void)args[1]->whole(rt);
    const int pages = target ? target->pages : rt.console.pages();
    auto page_of = [&](const NodePtr& node) {
        const std::int32_t page = node->whole(rt);
        if (page < 0 || page >= pages) fail(Error::illegal_function_call);
        return static_cast<std::uint8_t>(page);
    };
    const bool has_apage = given(args, 2);
    std::optional<std::uint8_t> apage, vpage;
    if (has_apage) apage = page_of(args[2]);
    if (given(args, 3))
        vpage = page_of(args[3]);
    else if (has_apage)
        vpage = apage;
    if (target != current || (target == nullptr && rt.console.graphics())) switch_mode(rt, target);
    const std::uint8_t active = apage ? *apage : rt.console.active_page();
    rt.console.set_active_page(active);
    rt.graphics.set_active_page(active);
    if (vpage) select_visible_page(rt, *vpage);
}

// PCOPY source, destination: a whole page, characters and attributes.
void pcopy(Runtime& rt, const Args& args) {
    if (rt.graphics.mode()) return graphics_pcopy(rt, args[0]->whole(rt), args[1]->whole(rt));
    const std::uint8_t from = page_argument(rt, args[0]);
    const std::uint8_t to = page_argument(rt, args[1]);
    auto& mem = rt.machine->memory();
    const auto size = mem.read16(bda::segment, bda::page_size);
    const auto segment = rt.machine->bios_video().segment();
    std::array<std::uint8_t, 0x1000> bytes{};
    const auto block = std::span(bytes).first(std::min<std::size_t>(size, bytes.size()));
    mem.read_block(segment, static_cast<std::uint16_t>(from * size), block);
    mem.write_block(segment, static_cast<std::uint16_t>(to * size), block);
}

// WIDTH in a graphics mode: 40 and 80 columns switch between the modes
// that differ only in that (SCREEN 1 and 2, 7 and 8); the 350-line modes
// have 25 or 43 rows (8 x 14 or 8 x 8 cells), the 480-line ones 30 or 60
// (8 x 16 or 8 x 8), each set through the BIOS's character-set service,
// the screen cleared.
void graphics_width(Runtime& rt, const ScreenMode& m, const Args& args) {
    if (given(args, 0)) {
        const std::int32_t columns = args[0]->whole(rt);
        if (columns != 40 && columns != 80) fail(Error::illegal_function_call);
        if (columns != m.text_columns) {
            const int other = m.number == 1   ? 2
                              : m.number == 2 ? 1
                              : m.number == 7 ? 8
                              : m.number == 8 ? 7
                                              : 0;
            if (other == 0) fail(Error::illegal_function_call);
            switch_mode(rt, find_screen_mode(other));
        }
    }
    if (!given(args, 1)) return;
    const std::int32_t lines = args[1]->whole(rt);
    const int tall = m.height == 350 ? 43 : m.height == 480 ? 60 : 0;
    if (lines != m.text_rows && lines != tall) fail(Error::illegal_function_call);
    auto& mem = rt.machine->memory();
    if (lines == mem.read8(bda::segment, bda::rows_minus_one) + 1) return;
    machine::Registers regs;
    regs.ax = lines == tall ? 0x1123 : m.height == 350 ? 0x1122 : 0x1124;
    regs.bx = 0;
    regs.dx = static_cast<std::uint16_t>(lines - 1);
    rt.machine->interrupt(video_int, regs);
    rt.graphics.clear_screen();
    rt.console.locate(1, 1);
    rt.console.reset_view();
}

// WIDTH [columns] [, lines]: 40 or 80 columns on the colour adapter (80 on
// the monochrome one), changed by a BIOS mode set, which clears the screen;
// the same width again changes nothing. Only 25 lines: the 43- and 50-line
// modes of the later adapters are not modelled, and are refused by name.
void width(Runtime& rt, const Args& args) {
    if (const ScreenMode* m = rt.graphics.mode()) return graphics_width(rt, *m, args);
    const bool mono = rt.machine->display() == machine::Display::monochrome;
    if (given(args, 1)) {
        const std::int32_t lines = args[1]->whole(rt);
        if (lines == 43 || lines == 50)
            throw BasicError(Error::illegal_function_call,
                             "WIDTH with " + std::to_string(lines) + " lines: the screen has 25 lines only");
        if (lines != 25) fail(Error::illegal_function_call);
    }
    if (!given(args, 0)) return;
    const std::int32_t columns = args[0]->whole(rt);
    if (columns != 40 && columns != 80) fail(Error::illegal_function_call);
    if (mono && columns == 40) fail(Error::illegal_function_call);
    if (columns == rt.machine->memory().read16(bda::segment, bda::columns)) return;
    if (!rt.console.set_mode(mono ? 7 : columns == 40 ? 1 : 3)) fail(Error::illegal_function_call);
}

// VIEW PRINT [top TO bottom]: rows 1 to 25, top not below bottom; without
// rows the viewport is the screen above the key line again.
void view_print(Runtime& rt, const Args& args) {
    if (args.empty()) {
        rt.console.reset_view();
        rt.console.locate(1, 1);
        return;
    }
    const std::int32_t top = args[0]->whole(rt);
    const std::int32_t bottom = args[1]->whole(rt);
    if (top < 1 || bottom > rt.console.rows() || top > bottom) fail(Error::illegal_function_call);
    rt.console.set_view(static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(bottom));
}

}  // namespace

const CommandRun command_SCREEN = screen;

const CommandRun command_PCOPY = pcopy;

const CommandRun command_WIDTH = width;

const CommandRun command_VIEW_PRINT = view_print;

namespace {

// SCREEN(row, column [, colour]): the character code of that cell of the
// active page, or with a colour argument other than 0 its attribute.
}  // namespace

const BuiltinCode builtin_SCREEN{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    const std::int32_t row = c.args[0]->whole(rt);
    const std::int32_t column = c.args[1]->whole(rt);
    if (row < 1 || row > rt.console.rows() || column < 1 || column > rt.console.width())
        fail(Error::illegal_function_call);
    const bool colour = c.args.size() > 2 && c.args[2] && c.args[2]->whole(rt) != 0;
    if (rt.graphics.mode()) return colour ? 0 : graphics_character(rt, row, column);
    const auto cell = rt.console.cell(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
    return colour ? cell.attribute : cell.character;
}};

}  // namespace qbcall::host::basic
