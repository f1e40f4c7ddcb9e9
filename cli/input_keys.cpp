/*
 * Turns bytes from a descriptor into keystrokes and presses them on the machine one at a time.
 * read_some fills queue_ by way of the code page 437 decoder and keystrokes(), and press_queued
 * moves next_ along it. supply blocks until a key is pressed or the input ends; poll does not
 * wait. ended_ stays set once a read finds the end or fails, but keys already queued are still
 * handed out.
 */
#include "cli/input_keys.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "machine/key_layout.hpp"

namespace qbcall::cli {

// after_cr is worked out anew for each character, so only an LF directly behind a CR is dropped:
// CR LF LF gives two Enters.
std::vector<machine::Keystroke> StreamKeys::keystrokes(std::string_view text, bool& after_cr) {
    std::vector<machine::Keystroke> out;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const bool lf_after_cr = c == '\n' && after_cr;
        after_cr = c == '\r';
        if (lf_after_cr) continue;
        if (c == '\n' || c == '\r') {
            out.push_back({machine::keys::enter, 0});
            continue;
        }
        const bool shifted = machine::key_layout::typed_with_shift(c);
        out.push_back(
            {machine::keys::for_char(c), shifted ? machine::key_flags::left_shift : std::uint8_t{0}});
    }
    return out;
}

// True does not mean that a key was queued: a timeout, an interrupted call or a lone LF after a CR
// gives true with nothing new, so callers must look at the queue again.
bool StreamKeys::read_some(int timeout_ms) {
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready == 0) return true;
    if (ready < 0) return errno == EINTR;
    std::array<char, 4096> buffer{};
    const auto n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    // Emptied only once its last key is pressed, so next_ never skips a key still waiting.
    if (next_ == queue_.size()) {
        queue_.clear();
        next_ = 0;
    }
    const auto text = decoder_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    const auto more = keystrokes(text, after_cr_);
    queue_.insert(queue_.end(), more.begin(), more.end());
    return true;
}

bool StreamKeys::press_queued(machine::Machine& machine) {
    if (next_ == queue_.size() || !machine.keyboard().press(queue_[next_])) return false;
    ++next_;
    return true;
}

bool StreamKeys::supply(machine::Machine& machine) {
    while (!press_queued(machine)) {
        // A wait for the next line of input ends when the host stops the run.
        if (machine.stop_requested()) throw machine::RunStopped();
        if (!read_some(-1) && next_ == queue_.size()) return false;
    }
    return true;
}

bool StreamKeys::poll(machine::Machine& machine) {
    if (next_ == queue_.size()) read_some(0);
    press_queued(machine);
    return !ended_ || next_ < queue_.size();
}

}  // namespace qbcall::cli
