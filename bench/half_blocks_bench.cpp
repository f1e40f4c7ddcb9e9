// The terminal's graphics view: a whole 320x200 frame (mode 13h's picture)
// turned into half blocks and their colour sequences, every cell sent, in
// an 80x25 terminal and in one of 320x100 cells, where each cell takes two
// of the picture's pixels. The baseline is a plain loop over the same
// 64,000 pixels, adding up their colours. A 70 Hz animation leaves 14 ms a
// frame; the conversion's own time is printed beside the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/ratios.hpp"
#include "cli/graphics_view.hpp"

using namespace qbcall;

namespace {

// A picture that changes everywhere: each pixel a colour of its own.
cli::Picture frame() {
    cli::Picture p;
    p.width = 320;
    p.height = 200;
    p.display_width = 640;
    p.display_height = 400;
    p.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            p.pixels[static_cast<std::size_t>(y * 320 + x)] = {
                static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y)};
    return p;
}

void BM_PixelLoop320x200(benchmark::State& state) {
    const cli::Picture p = frame();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const cli::Rgb c : p.pixels) sum += static_cast<std::uint32_t>(c.r + c.g + c.b);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PixelLoop320x200)->Unit(benchmark::kMicrosecond);

void half_blocks(benchmark::State& state, int columns, int rows, cli::ColourDepth depth) {
    const cli::Picture p = frame();
    cli::HalfBlockScreen screen;
    std::size_t bytes = 0;
    for (auto _ : state) {
        screen.forget();  // every cell, as after a change of the whole picture
        const auto out = screen.update(p, columns, rows, depth);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_HalfBlocks80x25Direct(benchmark::State& state) {
    half_blocks(state, 80, 25, cli::ColourDepth::direct);
}
void BM_HalfBlocks80x25Palette256(benchmark::State& state) {
    half_blocks(state, 80, 25, cli::ColourDepth::palette256);
}
void BM_HalfBlocks320x100Direct(benchmark::State& state) {
    half_blocks(state, 320, 100, cli::ColourDepth::direct);
}
void BM_HalfBlocks320x100Palette256(benchmark::State& state) {
    half_blocks(state, 320, 100, cli::ColourDepth::palette256);
}
BENCHMARK(BM_HalfBlocks80x25Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfBlocks80x25Palette256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfBlocks320x100Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfBlocks320x100Palette256)->Unit(benchmark::kMicrosecond);
QBCALL_RATIO(BM_HalfBlocks80x25Direct, BM_PixelLoop320x200);
QBCALL_RATIO(BM_HalfBlocks80x25Palette256, BM_PixelLoop320x200);
QBCALL_RATIO(BM_HalfBlocks320x100Direct, BM_PixelLoop320x200);
QBCALL_RATIO(BM_HalfBlocks320x100Palette256, BM_PixelLoop320x200);

}  // namespace
