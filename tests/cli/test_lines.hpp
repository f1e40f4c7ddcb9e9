// A host line opened from a --serial value as the command line opens it;
// `announce` gets what the command would print of it (a pseudo-terminal's
// name, the port a listener took).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/serial_lines.hpp"
#include "machine/serial_line.hpp"

namespace qbcall::testing_support {

inline std::unique_ptr<machine::SerialLine> open_test_line(const std::string& value,
                                                           std::string* announce = nullptr) {
    std::string error;
    const auto request = cli::parse_line_request(value, error);
    EXPECT_TRUE(request) << value << ": " << error;
    std::string words;
    auto line = cli::open_line(*request, words);
    if (announce != nullptr) *announce = words;
    return line;
}

}  // namespace qbcall::testing_support
