/*
 * Gives each listed host name a unique DOS name and builds a lookup from DOS name to entry.
 * Reading a directory filters the host's listing down to the kinds DOS can see and hands the names
 * to the index constructor. The constructor works in two passes over the sorted names, plain 8.3
 * names first and numbered aliases second, then sorts the finished entries by DOS name and fills
 * the lookup table last.
 */
#include "machine/dos/directory_index.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

namespace qbcall::machine::dos {

DirectoryIndex::DirectoryIndex(std::vector<HostName> names) {
    // Byte order puts upper case before lower case: of "README", "Readme" and "readme", the first
    // keeps the plain name and the other two get aliases.
    std::sort(names.begin(), names.end(),
              [](const HostName& a, const HostName& b) { return a.name < b.name; });
    std::vector<std::string> dos(names.size());
    std::unordered_set<std::string> taken;
    taken.reserve(names.size() * 2);
    // Names that fit 8.3 keep their upper-case form; the first of a clashing
    // group in sorted order (the all-upper-case one, if present) keeps it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string upper = to_upper(names[i].name);
        if (fits_83(upper) && taken.insert(upper).second) dos[i] = std::move(upper);
    }
    // The rest get the lowest free ~N of their alias base, in sorted order.
    std::unordered_map<std::string, unsigned> next_number;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty string marks a name the first pass could not place.
        if (!dos[i].empty()) continue;
        const AliasParts parts = alias_parts(names[i].name);
        // The counter is kept per base and extension, so the search resumes after the last number
        // tried. A number whose alias is already taken, perhaps by a real host file of that name,
        // is skipped.
        unsigned& n = next_number[parts.base + "." + parts.extension];
        std::string alias;
        do alias = make_alias(parts, ++n);
        while (!taken.insert(alias).second);
        dos[i] = std::move(alias);
    }
    entries_.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        IndexEntry e{std::move(names[i].name), std::move(dos[i]), {}, names[i].maybe_directory};
        // Computed from the entry, because dos[i] has just been moved from.
        e.field = eleven_byte_form(e.dos);
        entries_.push_back(std::move(e));
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return a.dos < b.dos; });
    by_dos_.reserve(entries_.size());
    // The keys are views into the strings of entries_, so this must follow the final sort; moving
    // or changing an entry afterwards could leave a key dangling.
    for (std::size_t i = 0; i < entries_.size(); ++i) by_dos_.emplace(entries_[i].dos, i);
}

// The match is exact, so a lower-case name is not found. The pointer stays valid as long as the
// index lives.
const IndexEntry* DirectoryIndex::find(std::string_view dos_name) const {
    const auto it = by_dos_.find(dos_name);
    return it == by_dos_.end() ? nullptr : &entries_[it->second];
}

std::shared_ptr<const DirectoryIndex> read_directory(HostFiles& host, int dir_fd) {
    std::vector<HostDirEntry> listed;
    if (!host.list_directory(dir_fd, listed)) return nullptr;
    std::vector<DirectoryIndex::HostName> names;
    names.reserve(listed.size());
    for (auto& entry : listed) {
        unsigned char type = entry.type;
        // Some file systems do not report a type in the listing, so the entry is looked up without
        // following links. One that has gone by then is left out.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (!host.fstatat(dir_fd, entry.name, st, AT_SYMLINK_NOFOLLOW)) continue;
            type = S_ISREG(st.st_mode)   ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
        }
        if (type != DT_REG && type != DT_DIR && type != DT_LNK) continue;
        names.push_back({std::move(entry.name), type != DT_REG});
    }
    return std::make_shared<const DirectoryIndex>(std::move(names));
}

}  // namespace qbcall::machine::dos
