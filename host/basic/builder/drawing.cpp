// The builder's statements that draw figures and move pictures: CIRCLE,
// PAINT, and GET and PUT with a screen rectangle.
#include "host/basic/code/drawing.hpp"

#include "host/basic/builder/build.hpp"

namespace qbcall::host::basic {

// The node is emitted first and then filled through the reference. The operands arrive by value
// and are moved in, so the node ends up owning their expression trees.
void Builder::circle(GraphicsPoint centre, NodePtr radius, NodePtr colour, NodePtr start, NodePtr end,
                     NodePtr aspect, Pos pos) {
    auto& s = emit<CircleStatement>(pos);
    s.centre = std::move(centre);
    s.radius = std::move(radius);
    s.colour = std::move(colour);
    s.start = std::move(start);
    s.end = std::move(end);
    s.aspect = std::move(aspect);
}

void Builder::paint(GraphicsPoint seed, NodePtr fill, NodePtr border, NodePtr background, Pos pos) {
    auto& s = emit<PaintStatement>(pos);
    s.seed = std::move(seed);
    s.fill = std::move(fill);
    s.border = std::move(border);
    s.background = std::move(background);
}

// Both corners are kept in the order given; nothing is sorted at this point.
void Builder::picture_get(GraphicsPoint from, GraphicsPoint to, PictureArray target, Pos pos) {
    auto& s = emit<PictureGet>(pos);
    s.from = std::move(from);
    s.to = std::move(to);
    s.target = std::move(target);
}

// Takes a single point where picture_get takes two corners. The action is a plain value, so it is
// copied rather than moved.
void Builder::picture_put(GraphicsPoint at, PictureArray source, PutAction action, Pos pos) {
    auto& s = emit<PicturePut>(pos);
    s.at = std::move(at);
    s.source = std::move(source);
    s.action = action;
}

}  // namespace qbcall::host::basic
