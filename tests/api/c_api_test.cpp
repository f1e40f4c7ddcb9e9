// The C interface as a consumer links it: configuration errors, handles of
// freed sessions, and sessions used from many threads (this file is also
// the ThreadSanitizer build's suite, preset tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qbcall/qbcall.h"

namespace {

namespace fs = std::filesystem;

// A directory tree for one test: an empty "dir" and a regular file, so that a good drive, a path
// that is a file and a missing path can each be tried. The process id in the name keeps test
// processes running at the same time out of each other's tree.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("qbcall-api-" + std::to_string(::getpid()));
    Scratch() {
        fs::create_directories(root / "dir");
        std::ofstream(root / "file.txt") << "x";
    }
    ~Scratch() {
        // The overload taking an error code reports a failed removal instead of throwing it; an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

qbcall_session* new_session(qbcall_config* config = nullptr) {
    qbcall_session* s = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one. After a failure the caller still gets whatever is in s.
    EXPECT_EQ(qbcall_session_new(config, &s), QBCALL_OK);
    return s;
}

// The CRC of "123456789" through a session, as two bytes; -1 when a call did
// not succeed.
int crc_of_digits(qbcall_session* s) {
    // These are offsets in the session's data segment, not values. Each call asks the session for
    // a new string and two new integers and gives none of them back.
    std::uint16_t text = 0, high = 0, low = 0;
    if (qbcall_new_string(s, "123456789", 9, &text) != QBCALL_OK) return -1;
    if (qbcall_new_integer(s, 0, &high) != QBCALL_OK || qbcall_new_integer(s, 0, &low) != QBCALL_OK)
        return -1;
    if (CRC(s, text, high, low) != QBCALL_OK) return -1;
    std::int16_t h = 0, l = 0;
    if (qbcall_get_integer(s, high, &h) != QBCALL_OK || qbcall_get_integer(s, low, &l) != QBCALL_OK)
        return -1;
    // Each integer carries one byte of the CRC, and the masks drop any sign bits above it. With h
    // = 12h and l = 34h the result is 1234h. It lies between 0 and FFFFh, so it cannot be mistaken
    // for the -1 of a failure.
    return (h & 0xFF) << 8 | (l & 0xFF);
}

TEST(CApiConfig, EveryDriveErrorIsReportedAsTheCommandLineReportsIt) {
    const Scratch scratch;
    const std::string missing = (scratch.root / "missing").string();
    const std::string file = (scratch.root / "file.txt").string();
    struct Case {
        const char* name;
        std::string drive;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {"missing", missing, "drive C: " + missing + " is not a directory"},
             {"a file", file, "drive C: " + file + " is not a directory"},
             {"empty", "", "drive C: wants a directory (or drive_c NULL for no drive C:)"},
         }) {
        SCOPED_TRACE(c.name);
        qbcall_config config;
        qbcall_config_init(&config);
        // The configuration holds only a pointer, so the string must outlive both calls below. It
        // belongs to the vector, which lives until the loop ends.
        config.drive_c = c.drive.c_str();
        // Starts as a non-null value that is not a session, so the null check below shows that a
        // failed call clears the result itself.
        qbcall_session* s = reinterpret_cast<qbcall_session*>(1);
        EXPECT_EQ(qbcall_session_new(&config, &s), QBCALL_ERROR_CONFIG);
        EXPECT_EQ(s, nullptr);
        char message[256];
        EXPECT_EQ(qbcall_config_check(&config, message, sizeof message), QBCALL_ERROR_CONFIG);
        EXPECT_EQ(std::string(message), c.message);
    }
    qbcall_config config;
    qbcall_config_init(&config);
    const std::string dir = (scratch.root / "dir").string();
    config.drive_c = dir.c_str();
    // Filled beforehand, so the comparison with "" shows that a successful check writes an empty
    // message and does not leave the buffer alone.
    char message[8] = "unset";
    EXPECT_EQ(qbcall_config_check(&config, message, sizeof message), QBCALL_OK);
    EXPECT_EQ(std::string(message), "");
    qbcall_session* s = new_session(&config);
    EXPECT_NE(s, nullptr);
    qbcall_session_free(s);
}

TEST(CApiConfig, OtherSettingsAreCheckedTheSameWay) {
    struct Case {
        const char* name;
        int display, columns;
        const char* keys;
        const char* message;
    };
    // Each row breaks one rule and keeps the rest valid. In the last, neither value is wrong by
    // itself: 40 columns and the monochrome display are refused only as a pair.
    for (const auto& c : std::vector<Case>{
             {"display", 7, 80, nullptr,
              "display must be QBCALL_DISPLAY_COLOUR or QBCALL_DISPLAY_MONOCHROME"},
             {"columns", QBCALL_DISPLAY_COLOUR, 64, nullptr, "columns must be 80 or 40"},
             {"mono 40", QBCALL_DISPLAY_MONOCHROME, 40, nullptr, "the monochrome display has 80 columns"},
         }) {
        SCOPED_TRACE(c.name);
        qbcall_config config;
        qbcall_config_init(&config);
        config.display = c.display;
        config.columns = c.columns;
        config.keys = c.keys;
        char message[256];
        EXPECT_EQ(qbcall_config_check(&config, message, sizeof message), QBCALL_ERROR_CONFIG);
        EXPECT_EQ(std::string(message), c.message);
        qbcall_session* s = nullptr;
        EXPECT_EQ(qbcall_session_new(&config, &s), QBCALL_ERROR_CONFIG);
    }
    qbcall_config config;
    qbcall_config_init(&config);
    config.keys = "{NoSuchKey}";
    char message[256];
    EXPECT_EQ(qbcall_config_check(&config, message, sizeof message), QBCALL_ERROR_CONFIG);
    // Only the presence of a message is checked here, so its wording can change without breaking
    // the test.
    EXPECT_NE(std::string(message), "");
    EXPECT_EQ(qbcall_config_check(nullptr, nullptr, 0), QBCALL_OK);  // the defaults
}

// A freed session's handle names no session: every function answers
// QBCALL_ERROR_SESSION, and a new session that takes the freed one's place
// in the table does not answer to the old handle.
TEST(CApiLifetime, AHandleOfAFreedSessionIsAnErrorCodeEverywhere) {
    qbcall_session* s = new_session();
    std::uint16_t offset = 0;
    ASSERT_EQ(qbcall_new_integer(s, 5, &offset), QBCALL_OK);
    qbcall_session_free(s);

    // Made after the free and before the old handle is tried, so that the freed place can already
    // be taken again when the calls below are made.
    qbcall_session* other = new_session();
    std::uint16_t other_offset = 0;
    ASSERT_EQ(qbcall_new_integer(other, 9, &other_offset), QBCALL_OK);

    std::int16_t value = 0;
    std::uint16_t u16 = 0;
    char buffer[16];
    int rows = 0, columns = 0;
    std::uint8_t ch = 0, at = 0;
    const std::uint16_t offsets[1] = {offset};
    EXPECT_EQ(qbcall_get_integer(s, offset, &value), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_set_integer(s, offset, 1), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_new_integer(s, 1, &u16), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_new_string(s, "a", 1, &u16), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_get_string(s, 0, buffer, sizeof buffer, nullptr), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_data_segment(s, &u16), QBCALL_ERROR_SESSION);
    // The same routine by both routes, by name with an array of offsets and through its own
    // function; both must refuse the handle.
    EXPECT_EQ(qbcall_call(s, "DELAY", offsets, 1), QBCALL_ERROR_SESSION);
    EXPECT_EQ(DELAY(s, offset), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_screen_size(s, &rows, &columns), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_screen_cell(s, 1, 1, &ch, &at), QBCALL_ERROR_SESSION);
    EXPECT_EQ(qbcall_screen_text(s, buffer, sizeof buffer, nullptr), QBCALL_ERROR_SESSION);
    EXPECT_EQ(std::string(qbcall_last_error(s)), qbcall_status_text(QBCALL_ERROR_SESSION));
    // A number that no call handed out is expected to give the same code as a freed handle. Null
    // has a code of its own, checked below.
    EXPECT_EQ(qbcall_get_integer(reinterpret_cast<qbcall_session*>(0x7777), 0, &value), QBCALL_ERROR_SESSION);
    qbcall_session_free(s);  // twice: nothing
    qbcall_session_free(nullptr);
    EXPECT_EQ(qbcall_get_integer(nullptr, 0, &value), QBCALL_ERROR_NULL);

    // The new session must be untouched by the calls above. Had the write of 1 through the old
    // handle landed on this integer, the 9 would be gone.
    ASSERT_EQ(qbcall_get_integer(other, other_offset, &value), QBCALL_OK);
    EXPECT_EQ(value, 9);
    qbcall_session_free(other);
}

// Eight threads, each with a session of its own, all at once.
TEST(CApiThreads, SessionsOfTheirOwnRunSideBySide) {
    qbcall_session* alone = new_session();
    const int expected = crc_of_digits(alone);
    qbcall_session_free(alone);
    // Without this check a CRC that fails everywhere would give -1 here and -1 in the workers, and
    // the comparison would pass.
    ASSERT_GE(expected, 0);
    constexpr int threads = 8;
    // One counter per thread: different elements of a vector of int may be written at once without
    // a lock. The vector is read only after the joins.
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, expected, &failures] {
            qbcall_session* s = nullptr;
            if (qbcall_session_new(nullptr, &s) != QBCALL_OK) {
                ++failures[static_cast<std::size_t>(t)];
                return;
            }
            for (int i = 0; i < 50; ++i)
                if (crc_of_digits(s) != expected) ++failures[static_cast<std::size_t>(t)];
            qbcall_session_free(s);
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures, std::vector<int>(threads, 0));
}

// One session used from eight threads at once: every call either runs whole
// or is refused with QBCALL_ERROR_BUSY, never a crash or a torn result.
TEST(CApiThreads, ASharedSessionServesOneCallAtATime) {
    qbcall_session* s = new_session();
    const int expected = crc_of_digits(s);
    ASSERT_GE(expected, 0);
    // Made once, before the threads start, and shared by them all: every CRC call reads the same
    // text and writes its result to the same two integers.
    std::uint16_t text = 0, high = 0, low = 0;
    ASSERT_EQ(qbcall_new_string(s, "123456789", 9, &text), QBCALL_OK);
    ASSERT_EQ(qbcall_new_integer(s, 0, &high), QBCALL_OK);
    ASSERT_EQ(qbcall_new_integer(s, 0, &low), QBCALL_OK);
    constexpr int threads = 8;
    std::atomic<int> done{0}, busy{0}, other{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::uint16_t fresh = 0;
                // Both calls run, in this order, while the list is built, before either status is
                // counted. Each round therefore adds two to the counters.
                for (const int status : {CRC(s, text, high, low), qbcall_new_integer(s, 1, &fresh)}) {
                    if (status == QBCALL_OK)
                        ++done;
                    else if (status == QBCALL_ERROR_BUSY)
                        ++busy;
                    else
                        ++other;
                }
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(other.load(), 0);
    // The sum below would also hold if every call had been refused, so at least one must have got
    // through.
    EXPECT_GT(done.load(), 0);
    // 8 threads of 200 rounds with 2 calls each make 3200 statuses.
    EXPECT_EQ(done + busy, threads * 200 * 2);
    std::int16_t h = 0, l = 0;
    ASSERT_EQ(qbcall_get_integer(s, high, &h), QBCALL_OK);
    ASSERT_EQ(qbcall_get_integer(s, low, &l), QBCALL_OK);
    EXPECT_EQ((h & 0xFF) << 8 | (l & 0xFF), expected);
    qbcall_session_free(s);
}

// A session on the host's clock, with a call that waits half a second.
struct WaitingCall {
    qbcall_session* s = nullptr;
    std::uint16_t ticks = 0;
    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> status{-1};
    std::thread thread;

    WaitingCall() {
        qbcall_config config;
        qbcall_config_init(&config);
        config.host_clock = 1;
        s = new_session(&config);
        // The wait is counted in eighteenths of a second, so 9 gives the half second.
        EXPECT_EQ(qbcall_new_integer(s, 9, &ticks), QBCALL_OK);
        thread = std::thread([this] {
            // Set just before the call, so when the constructor returns the wait is about to begin
            // but may not have begun. Tests that need it under way must allow for that.
            started = true;
            // Stored before finished is set, so whoever sees finished as true also sees the final
            // status.
            status = DELAY18TH(s, ticks);
            finished = true;
        });
        while (!started) std::this_thread::yield();
    }
    ~WaitingCall() {
        // The thread uses this object's members, so it must end before they go. Tests may have
        // joined it already, hence the check. The session is not freed here; that is left to each
        // test.
        if (thread.joinable()) thread.join();
    }
};

TEST(CApiThreads, ACallWhileAnotherThreadsCallRunsIsRefused) {
    WaitingCall waiting;
    bool refused = false;
    // The first reads may come before the wait has begun and succeed, so the read is repeated
    // until one is refused. The finished flag ends the loop if none ever is.
    while (!refused && !waiting.finished) {
        std::int16_t value = 0;
        refused = qbcall_get_integer(waiting.s, waiting.ticks, &value) == QBCALL_ERROR_BUSY;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(std::string(qbcall_last_error(waiting.s)), qbcall_status_text(QBCALL_ERROR_BUSY));
    // Joined first, so that the status is final and the session is no longer in use when it is
    // read again.
    waiting.thread.join();
    EXPECT_EQ(waiting.status, QBCALL_OK);
    std::int16_t value = 0;
    EXPECT_EQ(qbcall_get_integer(waiting.s, waiting.ticks, &value), QBCALL_OK);  // free again
    EXPECT_EQ(value, 9);
    qbcall_session_free(waiting.s);
}

// Freed while another thread's call runs on it, the session stays until that
// call ends: the call finishes normally and the handle then names nothing.
TEST(CApiThreads, FreeingASessionWhileItsCallRunsWaitsForTheCall) {
    WaitingCall waiting;
    // Time for the other thread to get into its call, yet far less than the half second the call
    // lasts, so the free should meet a call still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qbcall_session_free(waiting.s);
    std::int16_t value = 0;
    // Asked before the join: once the free has returned, the handle must already be dead, whatever
    // the other thread has reached.
    EXPECT_EQ(qbcall_get_integer(waiting.s, waiting.ticks, &value), QBCALL_ERROR_SESSION);
    waiting.thread.join();
    EXPECT_EQ(waiting.status, QBCALL_OK);
}

}  // namespace
