// The DOS view of one host directory: every entry DOS can see, with its
// 8.3 name. Host names that fit 8.3 appear upper-cased; the others, and the
// later names of a group that clash once upper-cased, get NAME~N aliases.
// The host names are sorted before any name is given out, so the same
// directory gives the same aliases on every run, whatever order the host
// lists it in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/dos/host_files.hpp"
#include "machine/dos/names.hpp"

namespace qbcall::machine::dos {

struct IndexEntry {
    std::string host;      // name on the host
    std::string dos;       // 8.3 name DOS sees
    NameField field;       // dos in its 11-byte form
    bool maybe_directory;  // directory or symbolic link (which may lead to one)
};

class DirectoryIndex {
public:
    // Builds the index from a list of host names (order does not matter).
    struct HostName {
        std::string name;
        bool maybe_directory;
    };
    explicit DirectoryIndex(std::vector<HostName> names);
    DirectoryIndex(const DirectoryIndex&) = delete;  // the lookup table points into entries_
    DirectoryIndex& operator=(const DirectoryIndex&) = delete;

    // Entries sorted by their DOS names.
    const std::vector<IndexEntry>& entries() const { return entries_; }
    const IndexEntry* find(std::string_view dos_name) const;

private:
    std::vector<IndexEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> by_dos_;
};

// Reads a host directory (any descriptor of it, O_PATH will do). Only
// regular files, directories and symbolic links are listed; FIFOs, sockets
// and device nodes do not exist for DOS. nullptr when it cannot be read.
std::shared_ptr<const DirectoryIndex> read_directory(HostFiles& host, int dir_fd);

}  // namespace qbcall::machine::dos
