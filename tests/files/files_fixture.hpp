// A library on a machine whose drive C: is a fresh temporary directory
// (and D: a second one), with a BASIC caller and helpers for host files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/library.hpp"
#include "host/caller.hpp"
#include "machine/dos/dos.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"
#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    TempDir temp;
    fs::path root = make(temp.path / "c");
    fs::path drive_d = make(temp.path / "d");
    machine::Machine m{config(root, drive_d)};
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    static fs::path make(const fs::path& p) {
        fs::create_directories(p);
        return p;
    }
    static machine::MachineConfig config(const fs::path& c, const fs::path& d) {
        machine::MachineConfig cfg;
        cfg.drives = {{'C', c.string(), ""}, {'D', d.string(), ""}};
        return cfg;
    }

    // A DOS name as BASIC passes it: the text with its CHR$(0).
    host::Arg name(std::string_view text) {
        return caller.str(names_.emplace_back(std::string(text) + '\0'));
    }
    host::IntegerVar var(std::int16_t initial = 0) { return caller.integer_variable(initial); }

    void host_file(const fs::path& rel, std::string_view content = "", const fs::path& base = {}) {
        const fs::path p = (base.empty() ? root : base) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string host_content(const fs::path& rel, const fs::path& base = {}) {
        std::ifstream in((base.empty() ? root : base) / rel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Handles DOS holds beyond the five standard devices.
    int open_handles() {
        int n = 0;
        auto& slots = m.dos().handles().slots();
        for (std::size_t i = 5; i < slots.size(); ++i) n += slots[i].has_value();
        return n;
    }

    // Sets a host file's modification time to a local date and time.
    void set_host_time(const fs::path& rel, int year, int month, int day, int hour, int minute, int second) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&tm), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (root / rel).c_str(), times, 0), 0);
    }
    std::tm host_time(const fs::path& rel) {
        struct stat st {};
        EXPECT_EQ(::stat((root / rel).c_str(), &st), 0);
        std::tm tm{};
        ::localtime_r(&st.st_mtime, &tm);
        return tm;
    }

    // Records the function number of every DOS call from now on.
    std::vector<std::uint8_t> dos_calls;
    void record_dos_calls() {
        auto dos = m.set_service(0x21, nullptr);
        m.set_service(0x21, [this, dos](machine::Registers& r) {
            dos_calls.push_back(r.ah());
            dos(r);
        });
    }
    long calls_of(std::uint8_t function) const {
        return std::count(dos_calls.begin(), dos_calls.end(), function);
    }

    // Bytes of the caller's data segment.
    void poke(std::uint16_t at, std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m.memory().write8(caller.segment(), static_cast<std::uint16_t>(at + i),
                              static_cast<std::uint8_t>(bytes[i]));
    }
    std::string peek(std::uint16_t at, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += static_cast<char>(m.memory().read8(caller.segment(), static_cast<std::uint16_t>(at + i)));
        return out;
    }

private:
    std::deque<std::string> names_;
};

}  // namespace qbcall::testing
