// The sessions of the C interface by handle, and one use of a session.
//
// A qbcall_session* is a handle, never the session's address: a slot of the
// table and the slot's generation, which grows each time the slot's session
// is freed. So a handle of a freed session names no session, even once its
// slot serves another, and a call with it is an error code rather than a use
// of freed memory. The table holds each session by a shared pointer and so
// does every use, so a session freed while another thread's call runs on it
// goes when that call ends.
//
// A session serves one call at a time: a use enters the session's gate (one
// atomic exchange) and leaves it at its end, and a use that finds the gate
// taken by another thread's call is refused with QBCALL_ERROR_BUSY before it
// touches the session.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/session.hpp"
#include "qbcall/qbcall.h"

namespace qbcall::api {

class Sessions {
public:
    // The process's table; made on first use and never destroyed, so that a
    // call made while the process exits still finds it.
    static Sessions& table();

    qbcall_session* add(std::shared_ptr<Session> session);
    std::shared_ptr<Session> find(const qbcall_session* handle) const;
    // Takes the session out of the table; the caller drops it.
    std::shared_ptr<Session> remove(const qbcall_session* handle);

private:
    struct Slot {
        std::uint32_t generation = 0;
        std::shared_ptr<Session> session;
    };
    // The slot of a handle, or null; with the mutex held.
    const Slot* slot_of(const qbcall_session* handle) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
};

// One use of a session by a function of the interface.
class Use {
public:
    explicit Use(const qbcall_session* handle);
    ~Use() {
        if (entered_) session_->busy.store(false, std::memory_order_release);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // QBCALL_OK when the session may be used; QBCALL_ERROR_NULL for a null
    // handle, QBCALL_ERROR_SESSION for one that names no session and
    // QBCALL_ERROR_BUSY while another thread's call runs on it.
    int status() const { return status_; }
    Session* operator->() const { return session_.get(); }
    Session& operator*() const { return *session_; }

private:
    std::shared_ptr<Session> session_;
    int status_ = QBCALL_OK;
    bool entered_ = false;
};

}  // namespace qbcall::api
