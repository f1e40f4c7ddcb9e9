// The graphics hardware's speed, each against a baseline in the same
// process:
//   - a mode 13h screen written byte by byte through the model (the A0000h
//     window, chain-4), and a mode 12h screen filled through write mode 0
//     with set/reset, against a raw host array of the same size written by
//     the same byte loop, one store a byte as the processor's loop makes
//     them (goal: within 3x); and, for what the model costs beyond that,
//     against the same loop as the compiler vectorises it, and against the
//     byte loop through the model's memory into plain RAM;
//   - one frame of each mode rendered to RGB, against a plain palette
//     lookup from a buffer of one colour index a pixel over the same pixels
//     (goal: within 2x).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/ratios.hpp"
#include "machine/machine.hpp"
#include "machine/video_frame.hpp"

using namespace qbcall;

namespace {

void set_mode(machine::Machine& m, std::uint8_t mode) {
    machine::Registers r;
    r.ax = mode;
    m.interrupt(0x10, r);
}

// The plain loop: `count` bytes through Memory::write8 into RAM.
void plain_bytes(benchmark::State& state, std::uint16_t count) {
    machine::Machine m;
    auto& mem = m.memory();
    std::uint8_t v = 0;
    for (auto _ : state) {
        for (std::uint16_t i = 0; i < count; ++i) mem.write8(0x5000, i, static_cast<std::uint8_t>(v + i));
        ++v;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// The raw loop: `count` bytes into a host array. The empty statement after
// each store keeps the compiler from merging the stores, so that the loop
// stores byte by byte as the modelled processor's loop does.
void raw_bytes(benchmark::State& state, std::uint16_t count) {
    std::vector<std::uint8_t> raw(count);
    std::uint8_t v = 0;
    for (auto _ : state) {
        std::uint8_t* p = raw.data();
        benchmark::DoNotOptimize(p);
        for (std::uint16_t i = 0; i < count; ++i) {
            p[i] = static_cast<std::uint8_t>(v + i);
            asm volatile("" ::: "memory");
        }
        ++v;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// The same loop as the compiler makes it, many bytes a store.
void raw_bytes_vectorised(benchmark::State& state, std::uint16_t count) {
    std::vector<std::uint8_t> raw(count);
    std::uint8_t v = 0;
    for (auto _ : state) {
        std::uint8_t* p = raw.data();
        benchmark::DoNotOptimize(p);
        for (std::uint16_t i = 0; i < count; ++i) p[i] = static_cast<std::uint8_t>(v + i);
        ++v;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_RawBytes64000(benchmark::State& state) {
    raw_bytes(state, 64000);
}
BENCHMARK(BM_RawBytes64000);
void BM_RawBytesVectorised64000(benchmark::State& state) {
    raw_bytes_vectorised(state, 64000);
}
BENCHMARK(BM_RawBytesVectorised64000);
void BM_PlainBytes64000(benchmark::State& state) {
    plain_bytes(state, 64000);
}
BENCHMARK(BM_PlainBytes64000);

void BM_Mode13ScreenBytes(benchmark::State& state) {
    machine::Machine m;
    set_mode(m, 0x13);
    auto& mem = m.memory();
    std::uint8_t v = 0;
    for (auto _ : state) {
        for (std::uint16_t i = 0; i < 64000; ++i) mem.write8(0xA000, i, static_cast<std::uint8_t>(v + i));
        ++v;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_Mode13ScreenBytes);
QBCALL_RATIO(BM_Mode13ScreenBytes, BM_RawBytes64000);
QBCALL_RATIO(BM_Mode13ScreenBytes, BM_RawBytesVectorised64000);
QBCALL_RATIO(BM_Mode13ScreenBytes, BM_PlainBytes64000);
QBCALL_RATIO(BM_PlainBytes64000, BM_RawBytes64000);

void BM_RawBytes38400(benchmark::State& state) {
    raw_bytes(state, 38400);
}
BENCHMARK(BM_RawBytes38400);
void BM_RawBytesVectorised38400(benchmark::State& state) {
    raw_bytes_vectorised(state, 38400);
}
BENCHMARK(BM_RawBytesVectorised38400);
void BM_PlainBytes38400(benchmark::State& state) {
    plain_bytes(state, 38400);
}
BENCHMARK(BM_PlainBytes38400);

void BM_Mode12SetResetFill(benchmark::State& state) {
    machine::Machine m;
    set_mode(m, 0x12);
    m.out(0x3CE, 1);  // enable set/reset on all planes
    m.out(0x3CF, 0x0F);
    auto& mem = m.memory();
    std::uint8_t colour = 0;
    for (auto _ : state) {
        m.out(0x3CE, 0);
        m.out(0x3CF, colour++ & 0x0F);
        for (std::uint16_t i = 0; i < 38400; ++i) mem.write8(0xA000, i, static_cast<std::uint8_t>(i));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 38400);
}
BENCHMARK(BM_Mode12SetResetFill);
QBCALL_RATIO(BM_Mode12SetResetFill, BM_RawBytes38400);
QBCALL_RATIO(BM_Mode12SetResetFill, BM_RawBytesVectorised38400);
QBCALL_RATIO(BM_Mode12SetResetFill, BM_PlainBytes38400);

// A plain lookup of w x h colour indices into RGB.
void palette_lookup(benchmark::State& state, int w, int h, unsigned colours) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * 7) % colours);
    std::array<machine::Rgb, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                    static_cast<std::uint8_t>(i * 5)};
    std::vector<machine::Rgb> out(indices.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(indices.data());
        for (std::size_t i = 0; i < indices.size(); ++i) out[i] = table[indices[i]];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void render(benchmark::State& state, std::uint8_t mode, machine::Adapter adapter = machine::Adapter::vga) {
    machine::MachineConfig config;
    config.adapter = adapter;
    machine::Machine m(config);
    set_mode(m, mode);
    // Something on the screen: every pixel a colour of its own column.
    const auto& g = m.video_card().mode();
    for (unsigned y = 0; y < g.height; y += 7)
        for (unsigned x = 0; x < g.width; ++x)
            m.video_card().put_pixel(0, x, y, static_cast<std::uint8_t>(x));
    machine::Frame frame;
    for (auto _ : state) {
        machine::render_frame(m.video_card(), m.memory(), frame);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_Lookup320x200(benchmark::State& state) {
    palette_lookup(state, 320, 200, 256);
}
BENCHMARK(BM_Lookup320x200);
void BM_Lookup640x200(benchmark::State& state) {
    palette_lookup(state, 640, 200, 16);
}
BENCHMARK(BM_Lookup640x200);
void BM_Lookup640x350(benchmark::State& state) {
    palette_lookup(state, 640, 350, 16);
}
BENCHMARK(BM_Lookup640x350);
void BM_Lookup640x480(benchmark::State& state) {
    palette_lookup(state, 640, 480, 16);
}
BENCHMARK(BM_Lookup640x480);

void BM_RenderMode13(benchmark::State& state) {
    render(state, 0x13);
}
BENCHMARK(BM_RenderMode13);
QBCALL_RATIO(BM_RenderMode13, BM_Lookup320x200);
void BM_RenderMode12(benchmark::State& state) {
    render(state, 0x12);
}
BENCHMARK(BM_RenderMode12);
QBCALL_RATIO(BM_RenderMode12, BM_Lookup640x480);
void BM_RenderMode10(benchmark::State& state) {
    render(state, 0x10);
}
BENCHMARK(BM_RenderMode10);
QBCALL_RATIO(BM_RenderMode10, BM_Lookup640x350);
void BM_RenderMode0E(benchmark::State& state) {
    render(state, 0x0E);
}
BENCHMARK(BM_RenderMode0E);
QBCALL_RATIO(BM_RenderMode0E, BM_Lookup640x200);
void BM_RenderMode0D(benchmark::State& state) {
    render(state, 0x0D);
}
BENCHMARK(BM_RenderMode0D);
QBCALL_RATIO(BM_RenderMode0D, BM_Lookup320x200);
void BM_RenderMode04(benchmark::State& state) {
    render(state, 0x04);
}
BENCHMARK(BM_RenderMode04);
QBCALL_RATIO(BM_RenderMode04, BM_Lookup320x200);
void BM_RenderMode06(benchmark::State& state) {
    render(state, 0x06);
}
BENCHMARK(BM_RenderMode06);
QBCALL_RATIO(BM_RenderMode06, BM_Lookup640x200);
void BM_RenderMode04OnTheCga(benchmark::State& state) {
    render(state, 0x04, machine::Adapter::cga);
}
BENCHMARK(BM_RenderMode04OnTheCga);
QBCALL_RATIO(BM_RenderMode04OnTheCga, BM_Lookup320x200);

}  // namespace
