// The statements that draw figures and move pictures: CIRCLE, PAINT, and
// GET and PUT with a screen rectangle (drawing_statements.cpp); DRAW is a
// row of the command table. The pixels are run/raster's and
// run/pictures', on the run's graphics state.
#pragma once

#include <optional>

#include "host/basic/code/graphics_statements.hpp"
#include "host/basic/run/pictures.hpp"
#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// CIRCLE [STEP] (x, y), radius [, [colour] [, [start] [, [end] [, aspect]]]]
struct CircleStatement : Stmt {
    GraphicsPoint centre;
    NodePtr radius;              // DOUBLE
    NodePtr colour;              // whole, or null
    NodePtr start, end, aspect;  // DOUBLE, or null
    void exec(Runtime& rt) override;
};

// PAINT [STEP] (x, y) [, [colour | tile$] [, [border] [, background$]]]
struct PaintStatement : Stmt {
    GraphicsPoint seed;
    NodePtr fill;        // whole (a colour), a string (a tile), or null
    NodePtr border;      // whole, or null
    NodePtr background;  // string, or null
    void exec(Runtime& rt) override;
};

// The array a picture goes into or comes from: a whole array (its first
// element) or the element given.
struct PictureArray {
    ArrayRef array;
    LValuePtr element;  // null: the first element
};

// GET [STEP] (x1, y1)-[STEP] (x2, y2), array
struct PictureGet : Stmt {
    GraphicsPoint from, to;
    PictureArray target;
    void exec(Runtime& rt) override;
};

// PUT [STEP] (x, y), array [, PSET | PRESET | AND | OR | XOR]
struct PicturePut : Stmt {
    GraphicsPoint at;
    PictureArray source;
    PutAction action = PutAction::xor_;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
