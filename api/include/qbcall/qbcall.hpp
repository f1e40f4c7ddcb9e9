// qbcall for C++: the C interface of qbcall.h wrapped in a class that owns
// its session and throws qbcall::Error where the C functions return a code.
// Header only, so nothing of the library's C++ insides crosses the shared
// library's boundary. A Session, like the C session it owns, serves one
// call at a time: use it from one thread at a time.
//
//   qbcall::Session s;
//   auto text = s.string("Hello");
//   s.call("QPRINT", {text, s.integer(1), s.integer(1)});
//   std::string screen = s.screen_text();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qbcall/qbcall.h"

namespace qbcall {

// Carries the C status code beside the message, so a handler can branch on status() and need not
// compare text.
class Error : public std::runtime_error {
public:
    Error(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Mirrors qbcall_config with owned strings. Session turns an empty drive_c or keys into the null
// pointer that the C side reads as "none".
struct Config {
    qbcall_display display = QBCALL_DISPLAY_COLOUR;
    int columns = 80;
    std::string drive_c;  // empty: no drive
    bool host_clock = false;
    std::string keys;
};

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

class Session {
public:
    Session() : Session(Config{}) {}
    explicit Session(const Config& config) {
        qbcall_config c;
        qbcall_config_init(&c);
        c.display = config.display;
        c.columns = config.columns;
        c.drive_c = config.drive_c.empty() ? nullptr : config.drive_c.c_str();
        c.host_clock = config.host_clock ? 1 : 0;
        c.keys = config.keys.empty() ? nullptr : config.keys.c_str();
        const int status = qbcall_session_new(&c, &session_);
        if (status != QBCALL_OK) {
            char reason[256] = "";
            if (status == QBCALL_ERROR_CONFIG) qbcall_config_check(&c, reason, sizeof reason);
            throw Error(status, std::string(qbcall_status_text(status)) + (*reason ? ": " : "") + reason);
        }
    }
    ~Session() { qbcall_session_free(session_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Lends the handle for direct C calls such as QPRINT(s.get(), ...). The destructor still frees
    // it, so the caller must not.
    qbcall_session* get() { return session_; }

    std::uint16_t data_segment() const {
        std::uint16_t segment = 0;
        check(qbcall_data_segment(session_, &segment));
        return segment;
    }

    // New variables in the data segment; each is its offset.
    std::uint16_t integer(std::int16_t value = 0) {
        std::uint16_t offset = 0;
        check(qbcall_new_integer(session_, value, &offset));
        return offset;
    }
    std::uint16_t string(std::string_view text) {
        std::uint16_t descriptor = 0;
        check(qbcall_new_string(session_, text.data(), text.size(), &descriptor));
        return descriptor;
    }

    std::int16_t get_integer(std::uint16_t offset) const {
        std::int16_t value = 0;
        check(qbcall_get_integer(session_, offset, &value));
        return value;
    }
    void set_integer(std::uint16_t offset, std::int16_t value) {
        check(qbcall_set_integer(session_, offset, value));
    }
    // Asks twice: first with size 0 for the length alone, then for the characters.
    std::string get_string(std::uint16_t descriptor) const {
        std::size_t length = 0;
        check(qbcall_get_string(session_, descriptor, nullptr, 0, &length));
        // One byte more than the text, for the terminating 0. "Hello" needs 6: the C function
        // copies min(5, 6 - 1) characters, and the resize drops the 0 again.
        std::string text(length + 1, '\0');
        check(qbcall_get_string(session_, descriptor, text.data(), text.size(), &length));
        text.resize(length);
        return text;
    }

    // An empty list suits a routine without arguments, since qbcall_call accepts a null array when
    // the count is 0.
    void call(const char* name, std::initializer_list<std::uint16_t> offsets) {
        const std::vector<std::uint16_t> list(offsets);
        check(qbcall_call(session_, name, list.data(), list.size()));
    }

    Cell cell(int row, int column) const {
        Cell c{};
        check(qbcall_screen_cell(session_, row, column, &c.character, &c.attribute));
        return c;
    }
    std::string screen_text() const {
        std::size_t length = 0;
        check(qbcall_screen_text(session_, nullptr, 0, &length));
        std::string text(length + 1, '\0');
        check(qbcall_screen_text(session_, text.data(), text.size(), &length));
        text.resize(length);
        return text;
    }

private:
    // The message is copied into the Error at once, because the pointer from qbcall_last_error
    // belongs to the session and a later call can change it.
    void check(int status) const {
        if (status == QBCALL_OK) return;
        const char* detail = qbcall_last_error(session_);
        throw Error(status, std::string(qbcall_status_text(status)) + (detail && *detail ? ": " : "") +
                                (detail ? detail : ""));
    }

    qbcall_session* session_ = nullptr;
};

}  // namespace qbcall
