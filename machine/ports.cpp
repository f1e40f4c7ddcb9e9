/*
 * Routes port accesses to the device that claimed the port, the newest claim first. Both
 * directions look the handler up through find(), whose small cache must be cleared whenever the
 * range list changes. A registration keeps a plain pointer to its bus, so the bus must outlive it.
 */
#include "machine/ports.hpp"

#include <algorithm>

namespace qbcall::machine {

PortRegistration::PortRegistration(PortRegistration&& other) noexcept : bus_(other.bus_), id_(other.id_) {
    // Without this the source's destructor would detach the range now held here.
    other.bus_ = nullptr;
}

PortRegistration& PortRegistration::operator=(PortRegistration&& other) noexcept {
    if (this != &other) {
        release();
        bus_ = other.bus_;
        id_ = other.id_;
        other.bus_ = nullptr;
    }
    return *this;
}

PortRegistration::~PortRegistration() {
    release();
}

void PortRegistration::release() {
    if (bus_ != nullptr) bus_->detach(id_);
    bus_ = nullptr;
}

PortRegistration PortBus::attach(std::uint16_t first, std::uint16_t last, PortHandler& handler) {
    const std::uint64_t id = next_id_++;
    // The newest handler wins for ports it shares with older ones.
    ranges_.insert(ranges_.begin(), Range{first, last, &handler, id});
    forget_found();
    return PortRegistration(this, id);
}

void PortBus::detach(std::uint64_t id) {
    std::erase_if(ranges_, [id](const Range& r) { return r.id == id; });
    forget_found();
}

PortHandler* PortBus::find(std::uint16_t port) const {
    // A null handler is remembered too, so polling an unclaimed port also skips the search.
    if (port == found_[0].port) return found_[0].handler;
    if (port == found_[1].port) return found_[1].handler;
    PortHandler* handler = nullptr;
    for (const auto& r : ranges_)
        if (port >= r.first && port <= r.last) {
            handler = r.handler;
            break;
        }
    // 3D4h and 3D5h in turn miss once each, then both hit; a third port displaces slot 1.
    found_[1] = found_[0];
    found_[0] = {port, handler};
    return handler;
}

std::uint8_t PortBus::in(std::uint16_t port) {
    PortHandler* h = find(port);
    const std::uint8_t value = h != nullptr ? h->read(port) : std::uint8_t{0xFF};
    watchdog_.read(port, value);
    return value;
}

void PortBus::out(std::uint16_t port, std::uint8_t value) {
    watchdog_.wrote();
    if (PortHandler* h = find(port)) h->write(port, value);
}

}  // namespace qbcall::machine
