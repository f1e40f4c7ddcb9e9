// A folder of the temporary directory that belongs to this test process
// alone. The suites of several checkouts (and ctest -j) run side by side on
// one machine: a fixed name under /tmp would let one run overwrite or delete
// the files another run is reading. Removed when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace qbcall::test {

inline const std::filesystem::path& scratch_root() {
    struct Root {
        std::filesystem::path path;
        Root() {
            std::string pattern = (std::filesystem::temp_directory_path() / "qbcall-test-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                std::perror("mkdtemp");
                std::abort();
            }
            path = pattern;
        }
        ~Root() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Root root;
    return root.path;
}

}  // namespace qbcall::test
