// A machine whose drive C: is a fresh temporary directory, with helpers to
// put a name into the caller's memory and raise interrupt 21h.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "machine/dos/dos.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::testing {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X's in place and returns a pointer to that same buffer, so
        // the pattern must be a writable string, and path takes its copy before the string goes
        // out of scope.
        std::string pattern = (fs::temp_directory_path() / "qbcall-dos-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error_code a failed removal is ignored instead of thrown; an exception leaving a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class DosTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t data = machine::memory_map::caller_data_segment;
    static constexpr std::uint16_t name_at = 0x0100;
    static constexpr std::uint16_t buffer_at = 0x1000;

    TempDir outside;  // a directory beside the drive, for escapes to aim at
    TempDir temp;
    // Members are built in this order and destroyed in reverse: root needs temp.path, config(root)
    // creates the directory while m is being initialised, and m is gone before temp deletes the
    // tree.
    fs::path root = temp.path / "drive";
    machine::Machine m{config(root)};

    static machine::MachineConfig config(const fs::path& root) {
        fs::create_directory(root);
        machine::MachineConfig c;
        c.drives = {{'C', root.string(), ""}};
        return c;
    }

    machine::dos::Dos& dos() { return m.dos(); }

    // Offsets wrap at 16 bits, so a name stays inside the segment. Between 0100h and the buffer at
    // 1000h there is room for F00h (3840) bytes, the closing zero included.
    void put_name(std::string_view name, std::uint16_t at = name_at) {
        for (std::size_t i = 0; i < name.size(); ++i)
            m.memory().write8(data, static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(name[i]));
        m.memory().write8(data, static_cast<std::uint16_t>(at + name.size()), 0);
    }

    machine::Registers int21(machine::Registers r) {
        m.interrupt(0x21, r);
        return r;
    }
    // A function that takes a name at DS:DX.
    machine::Registers named(std::uint8_t ah, std::string_view name, std::uint8_t al = 0,
                             std::uint16_t cx = 0) {
        put_name(name);
        machine::Registers r;
        r.set_ah(ah);
        r.set_al(al);
        r.cx = cx;
        r.ds = data;
        r.dx = name_at;
        return int21(r);
    }
    // A function on a handle with DS:DX at the buffer.
    machine::Registers on_handle(std::uint8_t ah, std::uint16_t handle, std::uint16_t cx = 0,
                                 std::uint8_t al = 0, std::uint16_t dx = buffer_at) {
        machine::Registers r;
        r.set_ah(ah);
        r.set_al(al);
        r.bx = handle;
        r.cx = cx;
        r.ds = data;
        // For 42h DX is not an address: the read cache tests pass the low half of a file position
        // here and the high half in CX.
        r.dx = dx;
        return int21(r);
    }
    machine::Registers plain(std::uint8_t ah, std::uint8_t dl = 0) {
        machine::Registers r;
        r.set_ah(ah);
        r.set_dl(dl);
        return int21(r);
    }

    // Opens or creates and expects success; returns the handle.
    std::uint16_t open(std::string_view name, std::uint8_t mode = 0) {
        const auto r = named(0x3D, name, mode);
        // ASSERT would need a void function, so a failure is only recorded; the test goes on and
        // the value returned is then the error code, not a handle.
        EXPECT_FALSE(r.carry) << name << " error " << r.ax;
        return r.ax;
    }
    std::uint16_t create(std::string_view name, std::uint16_t attrib = 0) {
        const auto r = named(0x3C, name, 0, attrib);
        EXPECT_FALSE(r.carry) << name << " error " << r.ax;
        return r.ax;
    }
    void close(std::uint16_t handle) { EXPECT_FALSE(on_handle(0x3E, handle).carry); }
    std::string read(std::uint16_t handle, std::uint16_t count) {
        const auto r = on_handle(0x3F, handle, count);
        EXPECT_FALSE(r.carry);
        std::string out;
        // AX counts the bytes really read, so asking for 10 from a file that holds "real" gives 4
        // characters.
        for (std::uint16_t i = 0; i < r.ax; ++i)
            out += static_cast<char>(m.memory().read8(data, static_cast<std::uint16_t>(buffer_at + i)));
        return out;
    }
    // The registers go back unchecked so that a test can compare AX with the count or expect an
    // error. Empty bytes send CX = 0, which cuts the file off at the handle's pointer.
    machine::Registers write(std::uint16_t handle, std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m.memory().write8(data, static_cast<std::uint16_t>(buffer_at + i),
                              static_cast<std::uint8_t>(bytes[i]));
        return on_handle(0x40, handle, static_cast<std::uint16_t>(bytes.size()));
    }

    void host_file(const fs::path& rel, std::string_view content = "") {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the content has reached the
        // host file before the next DOS call.
        std::ofstream(root / rel, std::ios::binary) << content;
    }
    std::string host_content(const fs::path& rel) {
        std::ifstream in(root / rel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

}  // namespace qbcall::testing
