// The I/O port bus. Devices claim port ranges through a PortHandler; the
// registration object returned by attach() releases the range when it goes
// out of scope, so a device cannot leave a dangling handler behind.
// A read of a port nobody claims gives FFh, as an open ISA bus does.
// Every access passes the bus's watchdog (machine/port_watchdog.hpp), which
// ends a poll loop that can never see a change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/port_watchdog.hpp"

namespace qbcall::machine {

class PortHandler {
public:
    virtual ~PortHandler() = default;
    virtual std::uint8_t read(std::uint16_t port) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value) = 0;
};

class PortBus;

class PortRegistration {
public:
    PortRegistration() = default;
    PortRegistration(PortBus* bus, std::uint64_t id) : bus_(bus), id_(id) {}
    PortRegistration(PortRegistration&& other) noexcept;
    PortRegistration& operator=(PortRegistration&& other) noexcept;
    PortRegistration(const PortRegistration&) = delete;
    PortRegistration& operator=(const PortRegistration&) = delete;
    ~PortRegistration();

private:
    void release();
    PortBus* bus_ = nullptr;
    std::uint64_t id_ = 0;
};

class PortBus {
public:
    [[nodiscard]] PortRegistration attach(std::uint16_t first, std::uint16_t last, PortHandler& handler);

    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

    PortWatchdog& watchdog() { return watchdog_; }

private:
    friend class PortRegistration;
    void detach(std::uint64_t id);
    PortHandler* find(std::uint16_t port) const;

    struct Range {
        std::uint16_t first, last;
        PortHandler* handler;
        std::uint64_t id;
    };
    std::vector<Range> ranges_;
    // The two ports found last and their handlers: a poll loop reads one
    // port over and over, an index register and its data register (the
    // CRTC's 3D4h and 3D5h, written for every move of the cursor) take
    // turns. Forgotten whenever a range comes or goes.
    static constexpr std::uint32_t no_port = 0x10000;
    struct Found {
        std::uint32_t port = no_port;
        PortHandler* handler = nullptr;
    };
    mutable std::array<Found, 2> found_{};
    void forget_found() { found_ = {}; }
    std::uint64_t next_id_ = 1;
    PortWatchdog watchdog_;
};

}  // namespace qbcall::machine
