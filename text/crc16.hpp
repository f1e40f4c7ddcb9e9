// The CRC-16 engine behind the CRC routine: the table CRC of the CCITT
// polynomial 1021h (register starting at 0, no reflection, no final XOR),
// continued from a given register over a run of bytes.
//
// Two ways compute the same value. The sliced table takes eight bytes a step
// and serves short runs and machines without a carry-less multiplier; the
// folding engine multiplies 16-byte blocks by constants with the processor's
// carry-less multiply (PCLMULQDQ on x86-64, PMULL on ARM64) and runs at
// close to memory speed. Which one a long run takes is decided once, from
// what the processor reports.
#pragma once

#include <cstdint>
#include <span>

namespace qbcall::text {

// The register after `bytes` have gone through a table CRC that held `crc`.
std::uint16_t crc16_update(std::uint16_t crc, std::span<const std::uint8_t> bytes);

// The same with one engine chosen, for tests and benchmarks. crc16_fold
// falls back to the table where the processor has no carry-less multiply.
std::uint16_t crc16_table(std::uint16_t crc, std::span<const std::uint8_t> bytes);
std::uint16_t crc16_fold(std::uint16_t crc, std::span<const std::uint8_t> bytes);
bool crc16_fold_available();

}  // namespace qbcall::text
