// CRC of a 32 KiB string through the whole call path (caller model, registry,
// frame, routine), against two plain CRC-16/XMODEM loops over the same bytes
// in host memory: a byte-at-a-time table loop and the header-only CRC of the
// Boost library. The routine's result differs from theirs only in how the
// last two bytes enter; the work per byte is the same. A plain sum of the
// same bytes stands for the cost of just reading them.
#include <benchmark/benchmark.h>

#include <array>
#include <boost/crc.hpp>
#include <cstdint>
#include <numeric>
#include <vector>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

constexpr std::uint16_t text_bytes = 0x8000;

std::vector<std::uint8_t> sample_text() {
    std::vector<std::uint8_t> text(text_bytes);
    std::uint32_t seed = 1;
    for (auto& b : text) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    return text;
}

std::array<std::uint16_t, 256> byte_table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        auto r = static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
        t[b] = r;
    }
    return t;
}

void BM_TableCrc32k(benchmark::State& state) {
    const auto text = sample_text();
    const auto table = byte_table();
    for (auto _ : state) {
        std::uint16_t crc = 0;
        for (const std::uint8_t b : text)
            crc = static_cast<std::uint16_t>((crc << 8) ^ table[(crc >> 8) ^ b]);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text_bytes);
}
BENCHMARK(BM_TableCrc32k);

void BM_BoostCrc32k(benchmark::State& state) {
    const auto text = sample_text();
    for (auto _ : state) {
        boost::crc_xmodem_t crc;
        crc.process_bytes(text.data(), text.size());
        benchmark::DoNotOptimize(crc.checksum());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text_bytes);
}
BENCHMARK(BM_BoostCrc32k);

void BM_ByteSum32k(benchmark::State& state) {
    const auto text = sample_text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        const std::uint64_t sum = std::accumulate(text.begin(), text.end(), std::uint64_t{0});
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text_bytes);
}
BENCHMARK(BM_ByteSum32k);

void BM_Crc32k(benchmark::State& state) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    // A near heap large enough to hold the text: 32 KiB is one byte more than
    // a BASIC string variable can be, so the descriptor is made by hand.
    host::Caller caller(lib, machine::memory_map::caller_data_segment, {0x0040, 0x9000, 0xF000});
    auto& ds = caller.data();
    const auto text = sample_text();
    const std::uint16_t at = ds.allocate(text_bytes);
    ds.memory().write_block(ds.segment(), at, text);
    const std::uint16_t descriptor = ds.new_descriptor();
    ds.memory().write16(ds.segment(), descriptor, text_bytes);
    ds.memory().write16(ds.segment(), static_cast<std::uint16_t>(descriptor + 2), at);

    auto high = caller.integer_variable();
    auto low = caller.integer_variable();
    const auto& routine = caller.resolve("CRC");
    const std::array<host::Arg, 3> args{host::Arg::at(descriptor), high, low};
    for (auto _ : state) {
        caller.call(routine, args);
        benchmark::DoNotOptimize(low.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text_bytes);
}
BENCHMARK(BM_Crc32k);
QBCALL_RATIO(BM_Crc32k, BM_TableCrc32k);
QBCALL_RATIO(BM_Crc32k, BM_BoostCrc32k);
QBCALL_RATIO(BM_Crc32k, BM_ByteSum32k);

}  // namespace
