/*
 * Ends a batch run on a signal or at a time limit. RunControl's constructor installs one handler
 * for both signals and starts a watcher thread, and the phase methods tell these two how far the
 * run has come. Both reach the run through the atomics below: before the program runs they end the
 * process, and later the first to act records the cause and has the machine stop. Afterwards
 * stopped_status() and stopped_message() turn that cause into the command's result.
 */
#include "cli/run_control.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "cli/commands.hpp"
#include "cli/output_files.hpp"

namespace qbcall::cli {

namespace {

// Inside RunControl's members the plain names compiling and running mean the methods, so the
// values are written with Phase:: there.
enum Phase : int { reading, compiling, running, writing };
// Signal numbers are positive and 0 means no cause yet, so -1 clashes with neither.
constexpr int cause_timeout = -1;

// What the signal handlers share with the run: plain atomics, lock-free.
std::atomic<int> phase{reading};
std::atomic<int> cause{0};  // 0, SIGINT, SIGTERM or cause_timeout: the first that ended the run
std::atomic<machine::Machine*> stopping_machine{nullptr};
std::atomic<bool> cut_sound{false};
// A handler may interrupt its own thread inside an atomic operation; one built on a lock could
// then wait for itself.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<machine::Machine*>::is_always_lock_free);

constexpr auto cut_after = std::chrono::seconds(1);
constexpr auto give_up_after = std::chrono::seconds(3);

void say(const std::string& text) {
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

// _exit() runs no destructors or exit handlers, so the temporary outputs have to be removed before
// it.
[[noreturn]] void end_now(int status) {
    remove_temporary_outputs();
    ::_exit(status);
}

extern "C" void on_stop_signal(int sig) {
    int none = 0;
    // Only the first cause is kept. Once a time-out is recorded, even the first Ctrl-C fails this
    // exchange and ends the command at once.
    const bool first = cause.compare_exchange_strong(none, sig);
    const int now = phase.load();
    machine::Machine* m = stopping_machine.load();
    if (first && (now == running || now == writing)) {
        if (now == writing) cut_sound = true;
        if (m != nullptr) m->request_stop();
        return;
    }
    // Before the program runs there is nothing to keep; a second signal
    // means now.
    static constexpr char interrupted[] = "qbcall run: interrupted\n";
    static constexpr char terminated[] = "qbcall run: terminated\n";
    if (sig == SIGINT)
        (void)!::write(STDERR_FILENO, interrupted, sizeof interrupted - 1);
    else
        (void)!::write(STDERR_FILENO, terminated, sizeof terminated - 1);
    end_now(128 + sig);
}

std::string seconds_text(double s) {
    return fmt::format("{} second{}", s, s == 1 ? "" : "s");
}

std::string position(const host::basic::RunResult& r) {
    if (r.file.empty() || r.line == 0) return {};
    return fmt::format(" at {}:{}:{}", r.file, r.line, r.column);
}

}  // namespace

std::optional<std::string> timeout_problem(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end test refuses "5s", errno "1e999", and isfinite "inf" and "nan". Empty text would
    // pass the end test, so it has its own.
    const bool number = !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(v);
    if (!number || v <= 0) return "expected seconds > 0, got " + text;
    // The bound keeps the deadline representable: 1e9 seconds are 1e18 nanoseconds, and a signed
    // 64-bit count holds about 9.2e18.
    if (v > 1e9) return "expected at most 1000000000 seconds, got " + text;
    return std::nullopt;
}

struct RunControl::Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> compile_start;
    std::thread thread;
};

RunControl::RunControl(double timeout_seconds, std::string program_name)
    : timeout_(timeout_seconds), program_(std::move(program_name)) {
    // This state belongs to the process, so only one RunControl may exist at a time. It is reset
    // before the handlers that use it are installed.
    phase = reading;
    cause = 0;
    cut_sound = false;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait for standard input sees the signal
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    watch_ = new Watch;
    // Started last, since watch() uses watch_ from its first line.
    watch_->thread = std::thread([this] { watch(); });
}

RunControl::~RunControl() {
    {
        // The lock must be released before the join: the watcher needs the mutex to wake and see
        // done.
        std::lock_guard lock(watch_->mutex);
        watch_->done = true;
    }
    watch_->changed.notify_one();
    watch_->thread.join();
    delete watch_;
    stopping_machine = nullptr;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void RunControl::compiling() {
    {
        // Without a time limit the watcher sleeps until it sees both values. Setting them under
        // the lock keeps it from checking too early and then missing the notification.
        std::lock_guard lock(watch_->mutex);
        watch_->compile_start = std::chrono::steady_clock::now();
        phase = Phase::compiling;
    }
    watch_->changed.notify_one();
}

void RunControl::running(machine::Machine& machine) {
    // The machine is stored before the phase, so a signal that sees the program running also finds
    // the machine to stop.
    stopping_machine = &machine;
    phase = Phase::running;
    // A signal between the compile and now found no machine to stop.
    if (cause.load() != 0) machine.request_stop();
}

void RunControl::writing_outputs() {
    // The phase changes first: in the other order a signal in between would see running but no
    // machine, and would neither stop the program nor cut the sound.
    phase = Phase::writing;
    stopping_machine = nullptr;
}

bool RunControl::keep_recording() {
    return !cut_sound.load(std::memory_order_relaxed);
}

std::optional<int> RunControl::stopped_status() const {
    const int c = cause.load();
    if (c == 0) return std::nullopt;
    if (c == cause_timeout) return exit_status::timed_out;
    return 128 + c;
}

// Call it only when stopped_status() has a value: a cause other than the time limit or SIGINT is
// worded as SIGTERM.
std::string RunControl::stopped_message(const host::basic::RunResult& result) const {
    const int c = cause.load();
    const bool in_run = result.status == host::basic::RunStatus::stopped;
    if (c == cause_timeout) {
        if (!in_run)
            return fmt::format(
                "qbcall run: the time limit of {} (--timeout) ran out while the outputs were written",
                seconds_text(timeout_));
        return fmt::format("qbcall run: {} still running after {} (--timeout); stopped{}", program_,
                           seconds_text(timeout_), position(result));
    }
    const char* what = c == SIGINT ? "interrupted" : "terminated (SIGTERM)";
    if (!in_run) return fmt::format("qbcall run: {} while the outputs were written", what);
    return fmt::format("qbcall run: {}; stopped{}", what, position(result));
}

void RunControl::watch() {
    using clock = std::chrono::steady_clock;
    Watch& w = *watch_;
    const bool limited = timeout_ > 0;
    const auto deadline =
        limited
            ? w.start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeout_))
            : clock::time_point::max();
    bool stopping = false;
    std::unique_lock lock(w.mutex);
    for (;;) {
        auto next = clock::time_point::max();
        if (!stopping) next = deadline;
        // Nothing wakes the watcher when compiling ends. If that takes 2 seconds, it sleeps on to
        // the 30 second mark, finds a later phase and then waits for done.
        if (!limited && w.compile_start && phase.load() == Phase::compiling)
            next = std::min(next, *w.compile_start + batch_compile_limit);
        // The deadline is past by now and would make the wait return at once, so the later steps
        // are polled every 100 ms.
        if (stopping) next = clock::now() + std::chrono::milliseconds(100);
        if (next == clock::time_point::max())
            w.changed.wait(lock,
                           [&] { return w.done || (w.compile_start && phase.load() == Phase::compiling); });
        else
            w.changed.wait_until(lock, next, [&] { return w.done; });
        if (w.done) return;
        const auto now = clock::now();
        const int at = phase.load();
        if (at == Phase::reading || at == Phase::compiling) {
            const char* doing = at == Phase::reading ? "reading" : "compiling";
            if (limited && now >= deadline) {
                say(fmt::format("qbcall run: {} still {} after {} (--timeout); stopped\n", program_, doing,
                                seconds_text(timeout_)));
                end_now(exit_status::timed_out);
            }
            if (!limited && at == Phase::compiling && w.compile_start &&
                now >= *w.compile_start + batch_compile_limit) {
                say(fmt::format(
                    "qbcall run: {} still compiling after {}, the most a batch run without --timeout "
                    "allows; stopped\n",
                    program_, seconds_text(static_cast<double>(batch_compile_limit.count()))));
                end_now(exit_status::timed_out);
            }
            continue;
        }
        if (!limited) {
            // Nothing more to watch once the program runs.
            w.changed.wait(lock, [&] { return w.done; });
            return;
        }
        if (!stopping && now >= deadline) {
            stopping = true;
            int none = 0;
            // If a signal came first, its cause stays and decides the status and message of a run
            // that still finishes.
            cause.compare_exchange_strong(none, cause_timeout);
            if (machine::Machine* m = stopping_machine.load()) m->request_stop();
        }
        // With --timeout 10 the machine is asked to stop at 10 seconds, the sound is cut from 11
        // and the process ends from 13.
        if (stopping && now >= deadline + cut_after) cut_sound = true;
        // While finished outputs are being put in place the process is not ended; the next poll
        // asks again.
        if (stopping && now >= deadline + give_up_after && !outputs_being_put_in_place()) {
            say(
                fmt::format("qbcall run: the outputs were not finished {} after the time limit (--timeout); "
                            "none that was still being written was kept\n",
                            seconds_text(static_cast<double>(give_up_after.count()))));
            end_now(exit_status::timed_out);
        }
    }
}

}  // namespace qbcall::cli
