// The file routines against the host doing the same work directly, in the
// same process:
// - listing a directory of 20,000 and of 40,000 entries with FINDFIRSTF,
//   FINDNEXTF, GETNAMEF and GETSIZEF, against a readdir + fstatat loop over
//   the same directory; and 40,000 against 20,000 to show that a listing
//   grows in step with the directory;
// - COPYFILE of a 64 MiB file in its 4096-byte blocks, against
//   std::filesystem::copy_file of the same file, and against a plain loop of
//   4096-byte pread/pwrite calls, which is what the host is asked to do for
//   it: the second ratio is the cost of the machine model, the ratio of the
//   loop to copy_file what blocks of that size cost the host's kernel.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
namespace fs = std::filesystem;

namespace {

// Temporary directories made once for the run and removed at its end.
class Scratch {
public:
    static Scratch& get() {
        static Scratch s;
        return s;
    }
    // A directory of `entries` small files with names that fit 8.3.
    const fs::path& listing(int entries) {
        auto& dir = listings_[entries];
        if (dir.empty()) {
            dir = base_ / ("list" + std::to_string(entries));
            fs::create_directory(dir);
            for (int i = 0; i < entries; ++i) {
                const std::string name = "F" + std::to_string(i) + ".DAT";
                std::ofstream(dir / name, std::ios::binary)
                    << std::string(static_cast<std::size_t>(i % 97), 'x');
            }
        }
        return dir;
    }
    // A directory holding SOURCE.BIN of 64 MiB.
    const fs::path& copying() {
        if (copy_.empty()) {
            copy_ = base_ / "copy";
            fs::create_directory(copy_);
            std::ofstream out(copy_ / "SOURCE.BIN", std::ios::binary);
            std::string block(1 << 20, '\0');
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4096);
            for (int i = 0; i < 64; ++i) out << block;
        }
        return copy_;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

private:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qbcall-bench-XXXXXX").string();
        base_ = ::mkdtemp(pattern.data());
    }
    fs::path base_;
    std::map<int, fs::path> listings_;
    fs::path copy_;
};

machine::MachineConfig drive_on(const fs::path& dir) {
    machine::MachineConfig config;
    config.drives = {{'C', dir.string(), ""}};
    return config;
}

void find_file_listing(benchmark::State& state, int entries) {
    machine::Machine m{drive_on(Scratch::get().listing(entries))};
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    auto status = caller.integer_variable();
    auto name = caller.string_variable("            ");
    auto length = caller.integer_variable();
    auto low = caller.integer_variable();
    auto high = caller.integer_variable();
    const std::string wildcard = std::string("*.*") + '\0';
    const auto& first = caller.resolve("FINDFIRSTF");
    const auto& next = caller.resolve("FINDNEXTF");
    const auto& get_name = caller.resolve("GETNAMEF");
    const auto& get_size = caller.resolve("GETSIZEF");
    const std::array<host::Arg, 3> first_args{host::Caller::str(wildcard), host::Caller::integer(0), status};
    const std::array<host::Arg, 1> next_args{status};
    const std::array<host::Arg, 2> name_args{name, length};
    const std::array<host::Arg, 2> size_args{low, high};
    auto list = [&] {
        long listed = 0;
        std::uint64_t bytes = 0;
        for (caller.call(first, first_args); status.get() == 0; caller.call(next, next_args)) {
            caller.call(get_name, name_args);
            caller.call(get_size, size_args);
            bytes += low.get_unsigned();
            ++listed;
        }
        benchmark::DoNotOptimize(bytes);
        return listed;
    };
    // A first listing outside the timing, as the host's own caches are warm
    // for the readdir loop: the figures compare listings of a directory seen before.
    list();
    for (auto _ : state)
        if (list() != entries) state.SkipWithError("the listing missed entries");
}

void readdir_listing(benchmark::State& state, int entries) {
    const fs::path& dir = Scratch::get().listing(entries);
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        long listed = 0;
        std::uint64_t bytes = 0;
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                bytes += static_cast<std::uint64_t>(st.st_size);
            ++listed;
        }
        ::closedir(d);
        if (listed != entries) state.SkipWithError("the listing missed entries");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReaddirStat20000(benchmark::State& state) {
    readdir_listing(state, 20000);
}
void BM_ReaddirStat40000(benchmark::State& state) {
    readdir_listing(state, 40000);
}
void BM_FindFile20000(benchmark::State& state) {
    find_file_listing(state, 20000);
}
void BM_FindFile40000(benchmark::State& state) {
    find_file_listing(state, 40000);
}
BENCHMARK(BM_ReaddirStat20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFile20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFile40000)->Unit(benchmark::kMillisecond);
QBCALL_RATIO(BM_FindFile20000, BM_ReaddirStat20000);
QBCALL_RATIO(BM_FindFile40000, BM_FindFile20000);
QBCALL_RATIO(BM_ReaddirStat40000, BM_ReaddirStat20000);

void BM_CopyFileStd64M(benchmark::State& state) {
    const fs::path& dir = Scratch::get().copying();
    for (auto _ : state)
        fs::copy_file(dir / "SOURCE.BIN", dir / "STD.BIN", fs::copy_options::overwrite_existing);
}

// The same file copied by the host in COPYFILE's block size: the destination
// emptied as DOS's create does, then one read and one write per block.
void BM_CopyLoop4k64M(benchmark::State& state) {
    const fs::path& dir = Scratch::get().copying();
    std::array<char, 4096> block{};
    for (auto _ : state) {
        const int in = ::open((dir / "SOURCE.BIN").c_str(), O_RDONLY);
        const int out = ::open((dir / "LOOP.BIN").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0) {
            state.SkipWithError("cannot open the copy loop's files");
            break;
        }
        off_t at = 0;
        for (;;) {
            const ssize_t got = ::pread(in, block.data(), block.size(), at);
            if (got <= 0) break;
            if (::pwrite(out, block.data(), static_cast<std::size_t>(got), at) != got) {
                state.SkipWithError("copy loop write failed");
                break;
            }
            at += got;
        }
        ::close(in);
        ::close(out);
    }
}

void BM_CopyFile64M(benchmark::State& state) {
    machine::Machine m{drive_on(Scratch::get().copying())};
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    auto status = caller.integer_variable();
    const std::string from = std::string("SOURCE.BIN") + '\0';
    const std::string to = std::string("COPY.BIN") + '\0';
    const auto& routine = caller.resolve("COPYFILE");
    const std::array<host::Arg, 3> args{host::Caller::str(from), host::Caller::str(to), status};
    for (auto _ : state) {
        caller.call(routine, args);
        if (status.get() != 0) state.SkipWithError("COPYFILE failed");
    }
}
BENCHMARK(BM_CopyFileStd64M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLoop4k64M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile64M)->Unit(benchmark::kMillisecond);
QBCALL_RATIO(BM_CopyFile64M, BM_CopyFileStd64M);
QBCALL_RATIO(BM_CopyFile64M, BM_CopyLoop4k64M);
QBCALL_RATIO(BM_CopyLoop4k64M, BM_CopyFileStd64M);

}  // namespace
