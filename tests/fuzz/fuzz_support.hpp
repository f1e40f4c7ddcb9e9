// What the fuzz targets share: a scratch drive for the DOS of each input.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qbcall::fuzz {

// A drive of its own, emptied before every input so that each run sees the
// same (empty) disk, and removed when the process ends.
class ScratchDrive {
public:
    ScratchDrive() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbcall-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
    }
    ~ScratchDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& empty() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        return dir_;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace qbcall::fuzz
