// What a DOS function gives back: a value, or the DOS error code that DOS
// puts into AX with the carry flag set.
#pragma once

#include <cstdint>
#include <utility>

namespace qbcall::machine::dos {

// A DOS error code (never 0), to return where a Result is expected.
struct Failure {
    std::uint16_t code;
};

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as a failure does
    Result(Failure f) : error_(f.code) {}          // NOLINT

    bool ok() const { return error_ == 0; }
    explicit operator bool() const { return ok(); }
    std::uint16_t error() const { return error_; }

    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

private:
    T value_{};
    std::uint16_t error_ = 0;
};

// A function that gives nothing back but success.
struct Done {};
using Status = Result<Done>;
inline constexpr Done done{};

}  // namespace qbcall::machine::dos
