/*
 * Translates DOS file attributes and date stamps to and from what the host's file system can hold.
 * Hidden, system and archive live in an extended attribute, as hex text or a binary record, while
 * a plain file's read-only bit follows the owner's write permission. Lookups go first to memory_,
 * which holds values the host refused to store, then to read_, a cache valid while the file's
 * change time is the same, and last to the host. Stamps come from the modification time unless a
 * remembered one still matches it.
 */
#include "machine/dos/attributes.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace qbcall::machine::dos {

namespace {

std::optional<std::uint32_t> parse_hex_text(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text.substr(2)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // A value above this has its top four bits in use, and the shift would lose them. Leading
        // zeros are therefore harmless, however many.
        if (value > 0x0FFFFFFFu) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::uint32_t read_le(std::span<const std::uint8_t> v, std::size_t at, int bytes) {
    std::uint32_t x = 0;
    // Goes from the highest byte down, so 20 00 reads as 0020h. The caller must have checked that
    // all the bytes lie within the value.
    for (int i = bytes - 1; i >= 0; --i) x = (x << 8) | v[at + static_cast<std::size_t>(i)];
    return x;
}

constexpr std::size_t align(std::size_t at, std::size_t to) {
    return (at + to - 1) / to * to;
}

// The binary form: the hex text and its zero, then (aligned as the record's
// marshalling aligns it, from the start of the value) the version twice as
// 16-bit words, then the version's record. Version 1 starts with the
// attribute; versions 2 to 5 start with a flags word and then the attribute.
struct BinaryLayout {
    // A view into the caller's bytes, usable only as long as they are.
    std::string_view text;
    std::size_t attrib_at;
};

// Finds the record's attribute, or nothing if the value is not in binary form. With "0x20" the
// zero is at 4, the version words at 6 and 8, and the record at 12; version 3 puts its attribute
// at 16, so 20 bytes are needed.
std::optional<BinaryLayout> binary_layout(std::span<const std::uint8_t> v) {
    std::size_t zero = 0;
    while (zero < v.size() && v[zero] != 0) ++zero;
    if (zero + 1 >= v.size()) return std::nullopt;  // plain text, with or without its zero
    const std::size_t version_at = align(zero + 1, 2);
    if (version_at + 4 > v.size()) return std::nullopt;
    const auto version = read_le(v, version_at, 2);
    if (version < 1 || version > 5 || read_le(v, version_at + 2, 2) != version) return std::nullopt;
    std::size_t attrib_at = align(version_at + 4, 4);
    if (version >= 2) attrib_at += 4;
    if (attrib_at + 4 > v.size()) return std::nullopt;
    return BinaryLayout{std::string_view(reinterpret_cast<const char*>(v.data()), zero), attrib_at};
}

std::string hex_text(std::uint32_t attrib) {
    char text[16];
    // No padding, so the length varies with the value: 0x7 takes three characters, 0x20 four.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attrib));
    return text;
}

// The errors after which set_attribute() keeps the value in memory instead of failing.
bool refuses_xattrs(int err) {
    return err == ENOTSUP || err == EPERM || err == EACCES;
}

constexpr std::uint8_t kept_bits = attribute::hidden | attribute::system | attribute::archive;

}  // namespace

std::optional<std::uint32_t> parse_dos_attrib(std::span<const std::uint8_t> value) {
    // Where both forms are present the record's number wins and the text before it is not parsed.
    if (const auto layout = binary_layout(value)) return read_le(value, layout->attrib_at, 4);
    // Otherwise the text up to its zero, if it has one.
    std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    return parse_hex_text(text.substr(0, text.find('\0')));
}

std::vector<std::uint8_t> updated_dos_attrib(std::span<const std::uint8_t> old_value, std::uint32_t attrib) {
    const std::string text = hex_text(attrib);
    if (const auto layout = binary_layout(old_value)) {
        std::vector<std::uint8_t> v(old_value.begin(), old_value.end());
        for (std::size_t i = 0; i < 4; ++i)
            v[layout->attrib_at + i] = static_cast<std::uint8_t>(attrib >> (8 * i));
        // The text is replaced only at equal length, since another length would shift the aligned
        // record. 0x21 overwrites 0x20, but 0x7 leaves the old text, and parse_dos_attrib() still
        // gets 7 from the record.
        if (layout->text.size() == text.size()) std::copy(text.begin(), text.end(), v.begin());
        return v;
    }
    return {text.begin(), text.end()};
}

DosStamp dos_stamp(std::time_t t) {
    std::tm tm{};
    // The year field has seven bits counted from 1980. Earlier times, and those that fail to
    // convert, become 1 January 1980, 00:00; times after 2107 become its last moment, 23:59:58.
    if (!::localtime_r(&t, &tm) || tm.tm_year < 80) return {0, (1 << 5) | 1};
    if (tm.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    DosStamp s;
    // Seconds are stored in twos: 13:45:31 packs as 13, 45 and 15, and reads back as 13:45:30.
    s.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    s.date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return s;
}

std::time_t host_time(DosStamp stamp) {
    std::tm tm{};
    tm.tm_year = 80 + (stamp.date >> 9);
    tm.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    tm.tm_mday = stamp.date & 0x1F;
    tm.tm_hour = stamp.time >> 11;
    tm.tm_min = (stamp.time >> 5) & 0x3F;
    tm.tm_sec = (stamp.time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving applies on that date. It also normalises odd
    // fields: an all-zero stamp becomes 30 November 1979.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::uint8_t FileProperties::attribute(const std::string& xattr_path, bool follow, const struct stat& st) {
    const bool dir = S_ISDIR(st.st_mode);
    // With nothing stored, a file counts as having its archive bit set and a directory as having
    // none.
    std::uint8_t stored = dir ? 0 : attribute::archive;
    const auto id = file_id(st);
    if (const auto it = memory_.find(id); it != memory_.end()) {
        stored = it->second;
    } else if (const auto seen = read_.find(id); seen != read_.end() &&
                                                 seen->second.ctime.tv_sec == st.st_ctim.tv_sec &&
                                                 seen->second.ctime.tv_nsec == st.st_ctim.tv_nsec) {
        stored = seen->second.stored;
    } else {
        std::uint8_t buffer[256];
        const auto n = host_.getxattr(xattr_path, dos_attribute_xattr, buffer, sizeof buffer, follow);
        if (n > 0) {
            if (const auto a = parse_dos_attrib({buffer, static_cast<std::size_t>(n)}))
                stored = static_cast<std::uint8_t>(*a);
        }
        // A missing attribute or lack of support is cached like a value. Other errors are not, so
        // the next call asks the host again.
        if (n >= 0 || errno == ENODATA || errno == ENOTSUP) read_[id] = {st.st_ctim, stored};
    }
    std::uint8_t result = stored & kept_bits;
    if (dir) {
        // A directory's read-only bit comes from the stored value, since its write permission is
        // not consulted; for a file a stored read-only bit is ignored.
        result |= attribute::directory | (stored & attribute::read_only);
    } else if (!(st.st_mode & S_IWUSR)) {
        result |= attribute::read_only;
    }
    return result;
}

bool FileProperties::set_attribute(const std::string& xattr_path, const struct stat& st,
                                   std::uint8_t attrib) {
    const bool dir = S_ISDIR(st.st_mode);
    bool ok = true;
    if (!dir) {
        const mode_t mode =
            (attrib & attribute::read_only) ? (st.st_mode & ~mode_t{S_IWUSR}) : (st.st_mode | S_IWUSR);
        // Only the owner's write bit differs, 0644 becoming 0444, and chmod is skipped if nothing
        // changes. A failure is reported at the end, but the other bits are still stored.
        if ((mode & 07777) != (st.st_mode & 07777)) ok = host_.chmod(xattr_path, mode & 07777);
    }
    const std::uint8_t value = static_cast<std::uint8_t>((attrib & (kept_bits | attribute::read_only)) |
                                                         (dir ? attribute::directory : 0));
    const auto id = file_id(st);
    read_.erase(id);
    // Once a file's value is held in memory it stays there, because attribute() looks there first.
    if (const auto it = memory_.find(id); it != memory_.end()) {
        it->second = value;
        return ok;
    }
    std::uint8_t old[256];
    // The old value is read so that a binary record keeps its other fields; without one, plain
    // text is written.
    const auto n = host_.getxattr(xattr_path, dos_attribute_xattr, old, sizeof old, true);
    const auto next = updated_dos_attrib({old, n > 0 ? static_cast<std::size_t>(n) : 0}, value);
    if (!host_.setxattr(xattr_path, dos_attribute_xattr, next.data(), next.size())) {
        if (!refuses_xattrs(errno)) return false;
        memory_[id] = value;
    }
    return ok;
}

DosStamp FileProperties::stamp(const struct stat& st) const {
    if (const auto it = stamps_.find(file_id(st)); it != stamps_.end()) {
        const auto& kept = it->second;
        // Any later change of the modification time, even by a nanosecond, makes the remembered
        // stamp void.
        if (kept.mtime.tv_sec == st.st_mtim.tv_sec && kept.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return kept.stamp;
    }
    return dos_stamp(st.st_mtime);
}

void FileProperties::remember_stamp(const struct stat& st_after_set, DosStamp given) {
    // Only a stamp that the file's time cannot reproduce is remembered. An all-zero one set
    // through host_time() would read back as 1 January 1980, so it is kept. The status must be
    // taken after the time was set.
    const DosStamp plain = dos_stamp(st_after_set.st_mtime);
    if (plain.time == given.time && plain.date == given.date)
        stamps_.erase(file_id(st_after_set));
    else
        stamps_[file_id(st_after_set)] = {st_after_set.st_mtim, given};
}

// Gives path-based calls a way to reach an open file whatever its name is now; it holds only while
// the descriptor is open.
std::string fd_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
std::string fd_path(int dir_fd, const std::string& name) {
    return fd_path(dir_fd) + "/" + name;
}

}  // namespace qbcall::machine::dos
