// Opening a host path so that it cannot leave a directory.
//
// The path is relative to a directory descriptor (a drive's root). The kernel
// is asked first (openat2 with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS);
// where it does not offer openat2 the path is walked one component at a time
// with O_NOFOLLOW, and a symbolic link is followed by hand only while its
// target stays beneath the directory. Either way an escape fails with EXDEV.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "machine/dos/host_files.hpp"

namespace qbcall::machine::dos {

enum class BeneathMethod : unsigned char { kernel, walk };

// A new descriptor, or an empty one with errno set. `path` is relative (""
// and "." name the directory itself); an absolute path fails with EXDEV.
HostFd open_beneath(HostFiles& host, int root, std::string_view path, int flags, mode_t mode = 0,
                    BeneathMethod method = BeneathMethod::kernel);

}  // namespace qbcall::machine::dos
