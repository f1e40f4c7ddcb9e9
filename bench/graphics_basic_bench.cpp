// The BASIC host's drawing statements against the same pixels put by a
// plain C++ loop into the same frame buffer (the card's planes), in the
// same process:
//   - 100 000 PSETs in SCREEN 13, a pixel a pass of a FOR loop, its
//     coordinates and colour worked out from the loop's LONG;
//   - 10 000 LINEs across SCREEN 12, 640 x 480 in 16 colours.
// The plain loops keep their loop variable in the modelled data segment,
// as the BASIC program does. Goal: within 5x.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

#include "bench/ratios.hpp"
#include "bench/run_basic.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

using qbcall::bench::run_basic;

void set_mode(machine::Machine& m, std::uint8_t mode) {
    machine::Registers r;
    r.ax = mode;
    m.interrupt(0x10, r);
}

// ---- 100 000 pixels

void BM_NativePset100k(benchmark::State& state) {
    machine::Machine m;
    set_mode(m, 0x13);
    auto& mem = m.memory();
    const std::uint16_t seg = machine::memory_map::caller_data_segment;
    auto planes = m.video_card().planes_for_writing();
    for (auto _ : state) {
        for (std::int32_t i = 0; i < 100000; ++i) {
            mem.write16(seg, 0x40, static_cast<std::uint16_t>(i));
            mem.write16(seg, 0x42, static_cast<std::uint16_t>(i >> 16));
            const std::int32_t x = i % 320, y = (i / 320) % 200;
            // Chain-4: pixel n is plane n & 3 at address n & ~3.
            const std::uint32_t n = static_cast<std::uint32_t>(y * 320 + x);
            planes[(n & ~3u) * 4 + (n & 3u)] = static_cast<std::uint8_t>(i & 255);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NativePset100k);

void BM_BasicPset100k(benchmark::State& state) {
    run_basic(
        state,
        "DEFLNG A-Z\nSCREEN 13\nFOR i = 0 TO 99999: PSET (i MOD 320, (i \\ 320) MOD 200), i AND 255: NEXT");
}
BENCHMARK(BM_BasicPset100k);

QBCALL_RATIO(BM_BasicPset100k, BM_NativePset100k);

// ---- 10 000 lines

// Bresenham from the left (the top for a steep line), each pixel's bit set
// or cleared in the four planes of mode 12h.
void plain_line(std::span<std::uint8_t> planes, int x1, int y1, int x2, int y2, unsigned colour) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx >= dy ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    auto put = [&](int x, int y) {
        const std::size_t a = (static_cast<std::size_t>(y) * 80 + static_cast<std::size_t>(x) / 8) * 4;
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
        for (unsigned p = 0; p < 4; ++p)
            planes[a + p] = static_cast<std::uint8_t>(((colour >> p) & 1u) != 0 ? planes[a + p] | bit
                                                                                : planes[a + p] & ~bit);
    };
    if (dx >= dy) {
        int err = dx / 2, y = y1;
        for (int x = x1;; x += sx) {
            put(x, y);
            if (x == x2) break;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2, x = x1;
        for (int y = y1;; y += sy) {
            put(x, y);
            if (y == y2) break;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

void BM_NativeLine10k(benchmark::State& state) {
    machine::Machine m;
    set_mode(m, 0x12);
    auto& mem = m.memory();
    const std::uint16_t seg = machine::memory_map::caller_data_segment;
    auto planes = m.video_card().planes_for_writing();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            mem.write16(seg, 0x40, static_cast<std::uint16_t>(i));
            plain_line(planes, i % 640, 0, 639 - i % 640, 479, static_cast<unsigned>(i & 15));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NativeLine10k);

void BM_BasicLine10k(benchmark::State& state) {
    run_basic(state,
              "DEFINT A-Z\nSCREEN 12\nFOR i = 0 TO 9999: LINE (i MOD 640, 0)-(639 - i MOD 640, 479), i AND "
              "15: NEXT");
}
BENCHMARK(BM_BasicLine10k);

QBCALL_RATIO(BM_BasicLine10k, BM_NativeLine10k);

}  // namespace
