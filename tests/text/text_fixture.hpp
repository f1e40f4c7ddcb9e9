// What the string routine tests share: a machine, the library and a caller
// whose string space is large enough for the longest BASIC string.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/caller.hpp"
#include "routines/registry.hpp"

namespace qbcall::text_test {

// Bytes as a std::string, for texts with NULs and bytes from 80h up.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) s.push_back(static_cast<char>(v));
    return s;
}

class TextTest : public ::testing::Test {
protected:
    static constexpr host::DataSegmentLayout layout{0x0040, 0x1000, 0xF000};

    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib, machine::memory_map::caller_data_segment, layout};

    machine::Memory& memory() { return m.memory(); }
    std::uint16_t ds() const { return caller.segment(); }

    // A string whose text starts at offset FFFEh of the caller's segment and
    // goes on at 0000h, for texts of up to 66 characters. The two top bytes
    // lie above the first stack slot and the bottom ones are BASIC's reserved
    // words, so the call itself touches neither.
    host::StringVar wrapping_string(std::string_view text) {
        const std::uint16_t descriptor = caller.data().new_descriptor();
        const std::uint16_t start = 0xFFFE;
        for (std::size_t i = 0; i < text.size(); ++i)
            memory().write8(ds(), static_cast<std::uint16_t>(start + i), static_cast<std::uint8_t>(text[i]));
        memory().write16(ds(), descriptor, static_cast<std::uint16_t>(text.size()));
        memory().write16(ds(), static_cast<std::uint16_t>(descriptor + 2), start);
        return host::StringVar(caller.data(), descriptor);
    }
};

// Checks that a routine left a string's descriptor alone.
class DescriptorWatch {
public:
    explicit DescriptorWatch(const host::StringVar& s)
        : s_(s), length_(s.length()), offset_(s.text_offset()) {}
    ~DescriptorWatch() {
        EXPECT_EQ(s_.length(), length_);
        EXPECT_EQ(s_.text_offset(), offset_);
    }
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

private:
    host::StringVar s_;
    std::uint16_t length_;
    std::uint16_t offset_;
};

}  // namespace qbcall::text_test
