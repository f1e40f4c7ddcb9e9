// CIRCLE, PAINT and GET/PUT in BASIC programs in SCREEN 13, each against a
// plain C++ loop doing the same drawing on the same frame buffer (the
// card's planes as mode 13h lays pixels in them, written directly: no
// interpreter, no graphics state, no card logic): 1,000 CIRCLEs; ten
// PAINTs of the whole 320 x 200 screen; 1,000 GET/PUT pairs of a 32 x 32
// sprite. GET/PUT is also measured against the same copies on a linear
// byte buffer, which the compiler turns into block moves. The goal is
// within 5x of the plain loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "bench/ratios.hpp"
#include "bench/run_basic.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/basic/run/raster.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

using qbcall::bench::run_basic;

struct View {
    int x1 = 0, y1 = 0, x2 = 319, y2 = 199;
};

// Where mode 13h keeps pixel n in the card's planes: plane n & 3 of address
// n & ~3, the four planes' bytes of an address side by side.
std::size_t chained(int n) {
    const auto u = static_cast<unsigned>(n);
    return (std::size_t{u & ~3u} << 2) | (u & 3u);
}

// The card's frame buffer of mode 13h, written directly, clipped to the screen.
struct CardFrame {
    machine::Machine m;
    std::span<std::uint8_t> planes;
    CardFrame() {
        machine::Registers r;
        r.ax = 0x13;
        m.interrupt(0x10, r);
        planes = m.video_card().planes_for_writing();
    }
    void plot(int x, int y, int c) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200)
            planes[chained(y * 320 + x)] = static_cast<std::uint8_t>(c);
    }
    int pixel(int x, int y) const {
        return x >= 0 && x < 320 && y >= 0 && y < 200 ? planes[chained(y * 320 + x)] : -1;
    }
    void hline(int x1, int x2, int y, int c) {
        if (y < 0 || y >= 200) return;
        for (int x = std::max(x1, 0); x <= std::min(x2, 319); ++x)
            planes[chained(y * 320 + x)] = static_cast<std::uint8_t>(c);
    }
    View clip() const { return {}; }
    std::uint16_t line(int, int, int, int, int, std::uint16_t style) { return style; }
};

// A linear buffer of a byte a pixel.
struct Plain {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(320 * 200, 0);
    void plot(int x, int y, int c) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200)
            px[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(c);
    }
    int pixel(int x, int y) const {
        return x >= 0 && x < 320 && y >= 0 && y < 200 ? px[static_cast<std::size_t>(y * 320 + x)] : -1;
    }
    void hline(int x1, int x2, int y, int c) {
        if (y < 0 || y >= 200) return;
        x1 = std::max(x1, 0);
        x2 = std::min(x2, 319);
        if (x1 <= x2)
            std::memset(&px[static_cast<std::size_t>(y * 320 + x1)], c,
                        static_cast<std::size_t>(x2 - x1 + 1));
    }
    View clip() const { return {}; }
    std::uint16_t line(int, int, int, int, int, std::uint16_t style) { return style; }
};

// ---- 1,000 circles, radii 5 to 94, SCREEN 13's default aspect

void BM_PlainCircles1000(benchmark::State& state) {
    CardFrame p;
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i) {
            const int r = i % 90 + 5;
            const int a = host::basic::whole_radius(r);
            const int b = host::basic::whole_radius(r * (4.0 / 3.0 * 200 / 320));
            host::basic::draw_ellipse(p, 160, 100, a, b, i % 255 + 1);
        }
        benchmark::DoNotOptimize(p.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCircles1000);

void BM_BasicCircles1000(benchmark::State& state) {
    run_basic(state,
              "SCREEN 13\nFOR i% = 1 TO 1000: CIRCLE (160, 100), i% MOD 90 + 5, i% MOD 255 + 1: NEXT\n");
}
BENCHMARK(BM_BasicCircles1000);
QBCALL_RATIO(BM_BasicCircles1000, BM_PlainCircles1000);

// ---- ten PAINTs of the whole screen, colours 1 and 2 in turn (border 3)

void BM_PlainPaint320x200x10(benchmark::State& state) {
    CardFrame p;
    for (auto _ : state) {
        std::fill(p.planes.begin(), p.planes.end(), std::uint8_t{0});
        for (int k = 1; k <= 10; ++k) host::basic::paint_colour(p, 160, 100, k % 2 + 1, 3);
        benchmark::DoNotOptimize(p.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPaint320x200x10);

void BM_BasicPaint320x200x10(benchmark::State& state) {
    run_basic(state, "SCREEN 13\nFOR k% = 1 TO 10: PAINT (160, 100), k% MOD 2 + 1, 3: NEXT\n");
}
BENCHMARK(BM_BasicPaint320x200x10);
QBCALL_RATIO(BM_BasicPaint320x200x10, BM_PlainPaint320x200x10);

// ---- 1,000 GET/PUT pairs of a 32 x 32 sprite: GET from one place, PUT
// (XOR) at another

void BM_LinearGetPut1000(benchmark::State& state) {
    Plain p;
    std::array<std::uint8_t, 4 + 32 * 32> sprite{};
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i) {
            const int x = i % 280;
            sprite[0] = 0;
            sprite[1] = 1;  // 256 bits across
            sprite[2] = 32;
            sprite[3] = 0;
            for (int y = 0; y < 32; ++y)
                std::memcpy(&sprite[static_cast<std::size_t>(4 + y * 32)],
                            &p.px[static_cast<std::size_t>((50 + y) * 320 + x)], 32);
            for (int y = 0; y < 32; ++y)
                for (int k = 0; k < 32; ++k)
                    p.px[static_cast<std::size_t>((100 + y) * 320 + x + 1 + k)] ^=
                        sprite[static_cast<std::size_t>(4 + y * 32 + k)];
        }
        benchmark::DoNotOptimize(p.px.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LinearGetPut1000);

void BM_PlainGetPut1000(benchmark::State& state) {
    CardFrame p;
    std::array<std::uint8_t, 4 + 32 * 32> sprite{};
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i) {
            const int x = i % 280;
            sprite[0] = 0;
            sprite[1] = 1;
            sprite[2] = 32;
            sprite[3] = 0;
            std::size_t k = 4;
            for (int y = 0; y < 32; ++y)
                for (int j = 0; j < 32; ++j) sprite[k++] = p.planes[chained((50 + y) * 320 + x + j)];
            k = 4;
            for (int y = 0; y < 32; ++y)
                for (int j = 0; j < 32; ++j) p.planes[chained((100 + y) * 320 + x + 1 + j)] ^= sprite[k++];
        }
        benchmark::DoNotOptimize(p.planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainGetPut1000);

void BM_BasicGetPut1000(benchmark::State& state) {
    run_basic(state,
              "SCREEN 13\nDIM s%(520)\nLINE (0, 50)-(319, 81), 4, BF\n"
              "FOR i% = 1 TO 1000: x% = i% MOD 280\n"
              "GET (x%, 50)-(x% + 31, 81), s%: PUT (x% + 1, 100), s%\nNEXT\n");
}
BENCHMARK(BM_BasicGetPut1000);
QBCALL_RATIO(BM_BasicGetPut1000, BM_PlainGetPut1000);
QBCALL_RATIO(BM_BasicGetPut1000, BM_LinearGetPut1000);

}  // namespace
