// The parts of CIRCLE, PAINT and DRAW that are not loops over pixels: the
// angles of arcs, the tiles' layouts and the reading of DRAW's commands.
#include "host/basic/run/raster.hpp"

#include <numbers>

namespace qbcall::host::basic {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
// BASIC gives angles in SINGLE: 2π there is a little above the double's.
constexpr double angle_limit = static_cast<double>(static_cast<float>(two_pi));
constexpr double angle_slack = 1e-9;

// An angle as the arc's [0, 2π): what atan2 gives, brought round.
double turn_of(double angle) {
    return angle < 0 ? angle + two_pi : angle;
}

}  // namespace

int whole_radius(double r) {
    if (!(std::fabs(r) <= max_radius)) fail(Error::overflow);
    return static_cast<int>(std::nearbyint(std::fabs(r)));
}

ArcAngles arc_angles(double start, double end) {
    ArcAngles arc;
    for (const double a : {start, end})
        if (!(std::fabs(a) <= angle_limit)) fail(Error::illegal_function_call);
    // -0 is 0: a radius needs an angle below it.
    arc.start_radius = start < 0;
    arc.end_radius = end < 0;
    arc.start = std::min(std::fabs(start), two_pi);
    arc.end = std::min(std::fabs(end), two_pi);
    return arc;
}

bool on_arc(const ArcAngles& arc, int a, int b, int dx, int dy) {
    // The parameter t of the point (a cos t, -b sin t) nearest (dx, dy).
    const double t = turn_of(
        std::atan2(-static_cast<double>(dy) / std::max(b, 1), static_cast<double>(dx) / std::max(a, 1)));
    if (arc.start <= arc.end) return t >= arc.start - angle_slack && t <= arc.end + angle_slack;
    // Through 0 (and 2π, which is 0 again).
    return t >= arc.start - angle_slack || t <= arc.end + angle_slack || t >= two_pi - angle_slack;
}

std::pair<int, int> arc_point(int a, int b, double angle) {
    return {static_cast<int>(std::nearbyint(a * std::cos(angle))),
            static_cast<int>(std::nearbyint(-b * std::sin(angle)))};
}

Tile::Tile(std::string_view bytes, int bits, int planes) {
    if (bytes.empty() || bytes.size() > 64) fail(Error::illegal_function_call);
    const int per_row = planes > 1 ? planes : 1;
    rows_ = static_cast<int>((bytes.size() + static_cast<std::size_t>(per_row) - 1) /
                             static_cast<std::size_t>(per_row));
    colours_.assign(static_cast<std::size_t>(rows_) * 8, 0);
    const auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) : 0u;
    };
    for (int r = 0; r < rows_; ++r) {
        for (int x = 0; x < 8; ++x) {
            int v = 0;
            if (per_row > 1) {
                // One byte for each plane: the attribute's bit p from byte p.
                for (int p = 0; p < per_row; ++p)
                    v |= static_cast<int>((byte(static_cast<std::size_t>(r * per_row + p)) >> (7 - x)) & 1u)
                         << p;
            } else {
                // `bits` bits a pixel, 8 / bits pixels a byte, repeated across.
                const int per_byte = 8 / bits;
                const int shift = 8 - bits * (x % per_byte + 1);
                v = static_cast<int>((byte(static_cast<std::size_t>(r)) >> shift) & ((1u << bits) - 1u));
            }
            colours_[static_cast<std::size_t>(r * 8 + x)] = v;
        }
    }
}

BackgroundRow background_row(const Tile& tile, std::string_view bytes, int bits, int planes) {
    if (bytes.empty()) fail(Error::illegal_function_call);
    // The background's first row, laid out as a tile of its own.
    const int per_row = planes > 1 ? planes : 1;
    const Tile row(bytes.substr(0, std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(per_row))),
                   bits, planes);
    BackgroundRow b{};
    std::copy(row.row(0), row.row(0) + 8, b.colours);
    // More than two rows of the tile one after another that show the
    // background leave the fill no way to tell its own rows from it.
    int run = 0;
    for (int r = 0; r < tile.rows(); ++r) {
        run = std::equal(b.colours, b.colours + 8, tile.row(r)) ? run + 1 : 0;
        if (run > 2) fail(Error::illegal_function_call);
    }
    return b;
}

void DrawReader::skip_spaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ';' || text_[at_] == '\t')) ++at_;
}

char DrawReader::command() {
    skip_spaces();
    if (at_ >= text_.size()) return 0;
    const char c = text_[at_++];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool DrawReader::signed_next() {
    skip_spaces();
    return at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-');
}

void DrawReader::expect_comma() {
    skip_spaces();
    if (at_ >= text_.size() || text_[at_] != ',') fail(Error::illegal_function_call);
    ++at_;
}

std::int32_t DrawReader::number(bool sign, bool& given) {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    given = false;
    bool negative = false;
    if (sign && at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
        negative = text_[at_] == '-';
        ++at_;
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
        given = true;  // a sign needs its number
    }
    if (at_ < text_.size() && text_[at_] == '=') {
        // =, then the variable's VARPTR$: its type and its offset.
        if (at_ + 4 > text_.size()) fail(Error::illegal_function_call);
        const auto type = static_cast<std::uint8_t>(text_[at_ + 1]);
        const auto offset = static_cast<std::uint16_t>(static_cast<unsigned char>(text_[at_ + 2]) |
                                                       static_cast<unsigned char>(text_[at_ + 3]) << 8);
        at_ += 4;
        if (type != 2 && type != 4 && type != 8 && type != 20) fail(Error::illegal_function_call);
        const double v = host_->number(type, offset);
        if (!(std::fabs(v) <= 32767)) fail(Error::illegal_function_call);
        const auto n = static_cast<std::int32_t>(std::nearbyint(v));
        given = true;
        return negative ? -n : n;
    }
    const std::size_t first = at_;
    std::int64_t n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        n = n * 10 + (text_[at_] - '0');
        if (n > 32767) fail(Error::illegal_function_call);
        ++at_;
    }
    if (at_ == first) {
        if (given) fail(Error::illegal_function_call);
        return 0;
    }
    given = true;
    return static_cast<std::int32_t>(negative ? -n : n);
}

std::string DrawReader::substring() {
    skip_spaces();
    if (at_ + 3 > text_.size()) fail(Error::illegal_function_call);
    const auto type = static_cast<std::uint8_t>(text_[at_]);
    const auto offset = static_cast<std::uint16_t>(static_cast<unsigned char>(text_[at_ + 1]) |
                                                   static_cast<unsigned char>(text_[at_ + 2]) << 8);
    at_ += 3;
    if (type != 3) fail(Error::illegal_function_call);
    return host_->text(offset);
}

std::pair<double, double> pen_step(const DrawPen& pen, double dx, double dy) {
    const double unit = pen.scale / 4.0;
    dx *= unit;
    dy *= unit;
    // Anticlockwise on the screen, whose y runs downwards. Quarter turns
    // exactly, so that A and TA 90 keep lines on whole pixels.
    double c = 0, s = 0;
    switch ((pen.angle % 360 + 360) % 360) {
    case 0:
        c = 1;
        break;
    case 90:
        s = 1;
        break;
    case 180:
        c = -1;
        break;
    case 270:
        s = -1;
        break;
    default: {
        const double t = pen.angle * std::numbers::pi / 180;
        c = std::cos(t);
        s = std::sin(t);
    }
    }
    return {dx * c + dy * s, -dx * s + dy * c};
}

int pen_pixel(double v) {
    if (!(std::fabs(v) <= 32767)) fail(Error::overflow);
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace qbcall::host::basic
