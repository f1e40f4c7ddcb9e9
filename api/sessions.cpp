/*
 * Turns handles into sessions and back, and lets one call at a time into each session. Adding
 * fills a freed slot first and packs the slot number and generation into the handle; lookup and
 * removal unpack it and compare generations under one mutex. A Use tries the busy flag after that
 * mutex is released, so a long call holds up no other session.
 */
#include "api/sessions.hpp"

#include <climits>
#include <cstddef>
#include <new>
#include <utility>

namespace qbcall::api {

namespace {

// A handle is the slot number + 1 in the low half of a pointer's bits and
// the generation in the high half, so no handle is null.
constexpr unsigned half = sizeof(std::uintptr_t) * CHAR_BIT / 2;
constexpr std::uintptr_t low_half = (std::uintptr_t{1} << half) - 1;

qbcall_session* handle_of(std::size_t slot, std::uint32_t generation) {
    // With 64-bit pointers, slot 2 at generation 1 gives 0x100000003.
    const std::uintptr_t bits = (static_cast<std::uintptr_t>(generation) & low_half) << half | (slot + 1);
    return reinterpret_cast<qbcall_session*>(bits);
}

}  // namespace

Sessions& Sessions::table() {
    static Sessions* const sessions = new Sessions;  // never destroyed: see the header
    return *sessions;
}

qbcall_session* Sessions::add(std::shared_ptr<Session> session) {
    const std::lock_guard lock(mutex_);
    std::size_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        // Keeps slot + 1 within the low half, clear of the generation.
        if (slots_.size() >= low_half - 1) throw std::bad_alloc();
        slot = slots_.size();
        slots_.emplace_back();
    }
    slots_[slot].session = std::move(session);
    return handle_of(slot, slots_[slot].generation);
}

const Sessions::Slot* Sessions::slot_of(const qbcall_session* handle) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(handle);
    // A low half of 0 wraps to the largest size_t, which the bound below refuses.
    const std::size_t slot = (bits & low_half) - 1;
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    if (s.session == nullptr || (s.generation & low_half) != bits >> half) return nullptr;
    return &s;
}

std::shared_ptr<Session> Sessions::find(const qbcall_session* handle) const {
    const std::lock_guard lock(mutex_);
    const Slot* s = slot_of(handle);
    // The pointer is copied under the lock, so a concurrent remove cannot destroy the session in
    // between.
    return s == nullptr ? nullptr : s->session;
}

std::shared_ptr<Session> Sessions::remove(const qbcall_session* handle) {
    const std::lock_guard lock(mutex_);
    const Slot* found = slot_of(handle);
    if (found == nullptr) return nullptr;
    Slot& s = slots_[static_cast<std::size_t>(found - slots_.data())];
    ++s.generation;
    free_slots_.push_back(static_cast<std::uint32_t>(found - slots_.data()));
    return std::exchange(s.session, nullptr);
}

Use::Use(const qbcall_session* handle) {
    if (handle == nullptr) {
        status_ = QBCALL_ERROR_NULL;
        return;
    }
    session_ = Sessions::table().find(handle);
    if (session_ == nullptr) {
        status_ = QBCALL_ERROR_SESSION;
    } else if (session_->busy.exchange(true, std::memory_order_acquire)) {
        // entered_ stays false, so the destructor leaves the flag to the call that holds it.
        status_ = QBCALL_ERROR_BUSY;
    } else {
        entered_ = true;
    }
}

}  // namespace qbcall::api
