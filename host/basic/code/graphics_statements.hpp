// The statement nodes of the graphics modes: PSET and PRESET, LINE, VIEW,
// WINDOW, PALETTE USING (graphics_statements.cpp), on the run's graphics
// state (run/graphics.hpp).
#pragma once

#include <cstdint>

#include "host/basic/code/commands.hpp"
#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// A coordinate pair as a statement writes it: [STEP] (x, y). The numbers
// keep their own type (whole or real), so a whole coordinate without a
// WINDOW goes to the pixel without a conversion.
struct GraphicsPoint {
    bool step = false;
    NodePtr x, y;
};

// PSET [STEP] (x, y) [, colour], PRESET the same (colour 0 by default).
struct PsetStatement : Stmt {
    bool preset = false;
    GraphicsPoint at;
    NodePtr colour;  // whole, or null
    void exec(Runtime& rt) override;
};

// LINE [[STEP] (x1, y1)] - [STEP] (x2, y2) [, [colour] [, [B | BF] [, style]]]
struct LineStatement : Stmt {
    enum class Shape : std::uint8_t { line, box, filled_box };
    bool has_start = false;  // without it the line starts at the last point
    GraphicsPoint from, to;
    NodePtr colour;  // whole, or null
    Shape shape = Shape::line;
    NodePtr style;  // whole, or null
    void exec(Runtime& rt) override;
};

// VIEW [[SCREEN] (x1, y1)-(x2, y2) [, [fill] [, border]]] and WINDOW
// [[SCREEN] (x1, y1)-(x2, y2)], as commands on their numbers (none: back
// to the whole screen): the corners, then VIEW's fill and border.
extern const CommandRun view_graphics;
extern const CommandRun view_screen;
extern const CommandRun window_world;
extern const CommandRun window_screen;

// PALETTE USING array(index): the element and those after it, one an
// attribute (-1 leaves one as it is); the argument is the element itself.
extern const CommandRun palette_using;

// COLOR, CLS and PCOPY in a graphics mode (commands.cpp and pages.cpp hand
// them over): each mode's own forms.
void graphics_color(Runtime& rt, const std::vector<NodePtr>& args);
void graphics_cls(Runtime& rt, int what);  // -1: CLS without a number
void graphics_pcopy(Runtime& rt, std::int32_t from, std::int32_t to);
// SCREEN(row, column) in a graphics mode: the character whose glyph the
// cell's pixels show (any colour on colour 0), or 0 if none does.
int graphics_character(Runtime& rt, int row, int column);

}  // namespace qbcall::host::basic
