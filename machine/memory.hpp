// The 1 MiB real-mode address space of the modelled PC.
//
// A real-mode address is a segment and a 16-bit offset. The linear address is
// segment * 16 + offset, and with the A20 line off it wraps at 1 MiB, so
// FFFF:0010 is linear 00000h. An offset never carries into the segment: the
// byte after xxxx:FFFF is xxxx:0000. Every access below follows both rules, so
// no segment or offset value can reach outside the modelled memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace qbcall::machine {

inline constexpr std::uint32_t memory_size = 0x100000;  // 1 MiB
inline constexpr std::uint32_t address_mask = memory_size - 1;

// Linear address of seg:off with the 1 MiB wrap of a PC whose A20 line is off.
constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return ((std::uint32_t{segment} << 4) + offset) & address_mask;
}

// A PC word (little endian) in two neighbouring host bytes: one 16-bit host
// access where the host is little endian, so that a later load of the same
// word finds one store of its own size, which the processor forwards.
[[gnu::always_inline]] inline std::uint16_t load16(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t w;
        std::memcpy(&w, p, 2);
        return w;
    }
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[gnu::always_inline]] inline void store16(std::uint8_t* p, std::uint16_t w) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &w, 2);
    } else {
        p[0] = static_cast<std::uint8_t>(w);
        p[1] = static_cast<std::uint8_t>(w >> 8);
    }
}

// Memory that is not RAM: the EGA/VGA planes the 64 KiB window A0000h-AFFFFh
// reaches in the graphics modes. Every access to the window, from any path
// into the memory, is one byte handed to the device, as the processor's bus
// cycles hand it to the card: a read loads the card's latches, a write goes
// through its write logic.
class MemoryWindow {
public:
    virtual std::uint8_t window_read(std::uint16_t offset) = 0;
    virtual void window_write(std::uint16_t offset, std::uint8_t value) = 0;

protected:
    ~MemoryWindow() = default;
};

inline constexpr std::uint32_t window_start = 0xA0000;
inline constexpr std::uint32_t window_size = 0x10000;

// The commonest writes into the window, which the device describes here
// so that a byte loop reaches its planes without a call per byte; the
// device updates the description whenever its registers change what a
// write does. `planes` holds four planes interleaved by address (the bytes
// of address a at 4a to 4a+3, plane 0 first).
struct WindowWrites {
    enum class Kind : std::uint8_t {
        device,   // every write goes to MemoryWindow::window_write
        chained,  // chain-4, the byte as it is: offset o is plane o & 3 at address o & ~3
        planar,   // one address of all planes: (old & ~select) | (((byte x4) & pass | fill) & select)
        whole,    // planar with all four planes selected: no old bytes kept
    };
    Kind kind = Kind::device;
    std::uint8_t* planes = nullptr;
    std::uint32_t select = 0;  // the planes written, a byte mask each
    std::uint32_t pass = 0;    // the planes that take the processor's byte
    std::uint32_t fill = 0;    // the others' fixed bytes
};

class Memory {
public:
    // A megabyte of its own, zeroed.
    Memory();
    // The megabyte in storage the host keeps (memory_size bytes that outlive
    // this memory), cleared to zero here. A host that makes machine after
    // machine (the fuzz targets make one per input) saves the mapping of a
    // fresh megabyte and its page faults each time; under AddressSanitizer
    // the storage is still one heap block with red zones around it.
    explicit Memory(std::uint8_t* storage);
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // The device behind A0000h-AFFFFh, or none (nullptr): while none is
    // attached the window is plain RAM like the rest, as in the text modes.
    void attach_window(MemoryWindow* window) {
        window_ = window;
        window_tag_ = window != nullptr ? window_start : no_window;
    }
    // How the attached device takes writes now (WindowWrites above).
    void set_window_writes(const WindowWrites& writes) { window_writes_ = writes; }
    MemoryWindow* window() const { return window_; }
    // Whether a linear address reaches the attached device: one compare.
    bool in_window(std::uint32_t at) const { return (at ^ window_tag_) < window_size; }

    std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const {
        const std::uint32_t at = linear(segment, offset);
        if (in_window(at)) [[unlikely]]
            return window_->window_read(static_cast<std::uint16_t>(at));
        return bytes_[at];
    }
    void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        const std::uint32_t at = linear(segment, offset);
        if (in_window(at)) [[unlikely]] {
            write_window(static_cast<std::uint16_t>(at), value);
            return;
        }
        bytes_[at] = value;
    }
    // Words are little endian; the high byte of a word at offset FFFFh is at
    // offset 0000h of the same segment, and that of a word at linear FFFFFh
    // is at linear 00000h. Every other word is two neighbouring host bytes,
    // but for one with a byte in an attached window, which is two byte
    // cycles of the device, low byte first.
    std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const {
        const std::uint32_t at = linear(segment, offset);
        if (offset != 0xFFFF && at != address_mask && plain_word(at)) [[likely]]
            return load16(bytes_.get() + at);
        return static_cast<std::uint16_t>(read8(segment, offset) |
                                          (read8(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
    }
    void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
        const std::uint32_t at = linear(segment, offset);
        if (offset != 0xFFFF && at != address_mask && plain_word(at)) [[likely]] {
            store16(bytes_.get() + at, value);
            return;
        }
        write8(segment, offset, static_cast<std::uint8_t>(value));
        write8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
    }

    // Block transfers between the model and host buffers. The offset wraps
    // within the segment, exactly as a REP MOVSB with a 16-bit index does.
    void read_block(std::uint16_t segment, std::uint16_t offset, std::span<std::uint8_t> out) const;
    void write_block(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> in);
    void fill(std::uint16_t segment, std::uint16_t offset, std::size_t count, std::uint8_t value);

    // The longest run starting at seg:off that is contiguous in host memory:
    // it ends where the offset would wrap or the linear address would pass 1 MiB,
    // or at an attached window, where it is 0 long: the window's bytes are
    // the device's and go through the byte accessors. Callers fall back to
    // them for a run shorter than they asked.
    std::size_t contiguous_run(std::uint16_t segment, std::uint16_t offset) const {
        const std::uint32_t at = linear(segment, offset);
        const std::uint32_t to_offset_wrap = 0x10000u - offset;
        std::uint32_t to_top = memory_size - at;
        if (window_tag_ != no_window) [[unlikely]] {
            if (in_window(at)) return 0;
            if (at < window_start && window_start - at < to_top) to_top = window_start - at;
        }
        return to_offset_wrap < to_top ? to_offset_wrap : to_top;
    }
    // Direct view of such a run, for fast paths. The span never reaches past
    // the model; callers must not use more than contiguous_run() bytes.
    std::span<std::uint8_t> run(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
        const std::size_t n =
            count < contiguous_run(segment, offset) ? count : contiguous_run(segment, offset);
        return {bytes_.get() + linear(segment, offset), n};
    }
    std::span<const std::uint8_t> run(std::uint16_t segment, std::uint16_t offset, std::size_t count) const {
        const std::size_t n =
            count < contiguous_run(segment, offset) ? count : contiguous_run(segment, offset);
        return {bytes_.get() + linear(segment, offset), n};
    }

    // The whole 1 MiB, addressed linearly (for the models of devices and DOS).
    std::span<std::uint8_t> linear_bytes() { return {bytes_.get(), memory_size}; }
    std::span<const std::uint8_t> linear_bytes() const { return {bytes_.get(), memory_size}; }

private:
    // No linear address matches this tag: the window is RAM.
    static constexpr std::uint32_t no_window = 0x100000;
    // Neither byte of the word at `at` is in an attached window.
    bool plain_word(std::uint32_t at) const { return (at + 1u - window_tag_) > window_size; }

    // The window's write paths, the commonest first: a mode 13h byte, then
    // a byte to all four planes.
    [[gnu::always_inline]] void write_window(std::uint16_t offset, std::uint8_t value) {
        const WindowWrites& w = window_writes_;
        if (w.kind == WindowWrites::Kind::chained) [[likely]] {
            w.planes[std::size_t{offset & ~3u} * 4 + (offset & 3u)] = value;
        } else if (w.kind == WindowWrites::Kind::whole) {
            const std::uint32_t now = ((value * 0x01010101u) & w.pass) | w.fill;
            std::memcpy(w.planes + std::size_t{offset} * 4, &now, 4);
        } else if (w.kind == WindowWrites::Kind::planar) {
            std::uint8_t* p = w.planes + std::size_t{offset} * 4;
            std::uint32_t old;
            std::memcpy(&old, p, 4);
            const std::uint32_t now =
                (old & ~w.select) | ((((value * 0x01010101u) & w.pass) | w.fill) & w.select);
            std::memcpy(p, &now, 4);
        } else {
            window_->window_write(offset, value);
        }
    }

    // Zeroed by the allocator, which for a block this size maps fresh zero
    // pages: memory a program never touches costs nothing at start-up.
    // Storage the host keeps is not freed.
    struct Free {
        bool owned;
        void operator()(std::uint8_t* p) const {
            if (owned) std::free(p);
        }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    MemoryWindow* window_ = nullptr;
    std::uint32_t window_tag_ = no_window;
    WindowWrites window_writes_{};
};

// One segment of the memory, for a run of accesses that all use it (a
// routine's DS, its stack): where the segment stops below the top of the
// 1 MiB, or below the video window A0000h-AFFFFh, is worked out once, when
// the view is made. An access that stays below that point is then one host
// access at the segment's base plus the offset; any other (a word at offset
// FFFFh, a segment above F000h that passes the top, anything in the window,
// whether a device is attached there now or later) goes through Memory's
// accessors, so the view reads and writes exactly what they do.
class SegmentView {
public:
    SegmentView(Memory& memory, std::uint16_t segment)
        : memory_(&memory),
          base_(memory.linear_bytes().data() + linear(segment, 0)),
          below_top_(plain_bytes(linear(segment, 0))),
          segment_(segment) {}

    std::uint16_t segment() const { return segment_; }
    Memory& memory() const { return *memory_; }
    // The first byte of the 1 MiB (linear address 0), worked out from the
    // view's own base: one step shorter than going through the memory.
    std::uint8_t* memory_bytes() const { return base_ - linear(segment_, 0); }

    std::uint8_t read8(std::uint16_t offset) const {
        if (offset < below_top_) [[likely]]
            return base_[offset];
        return read8_past_top(offset);
    }
    std::uint16_t read16(std::uint16_t offset) const {
        if (offset + 1u < below_top_) [[likely]]
            return load16(base_ + offset);
        return read16_wrapping(offset);
    }
    void write8(std::uint16_t offset, std::uint8_t value) const {
        if (offset < below_top_) [[likely]] {
            base_[offset] = value;
            return;
        }
        write8_past_top(offset, value);
    }
    void write16(std::uint16_t offset, std::uint16_t value) const {
        if (offset + 1u < below_top_) [[likely]] {
            store16(base_ + offset, value);
            return;
        }
        write16_wrapping(offset, value);
    }

    // A value of up to 8 bytes at an offset, kept as the PC keeps it (little
    // endian): host bytes where it lies below the segment's end and the top
    // of the 1 MiB, else byte by byte with the offset wrapping to 0000h.
    // The fast path is a compare and a host access, small enough to inline
    // everywhere; the bytes that wrap go through a function of their own.
    template <class T>
    T get(std::uint16_t offset) const {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
        static_assert(std::endian::native == std::endian::little, "values are copied as host bytes");
        if (std::uint32_t{offset} + sizeof(T) <= below_top_) [[likely]] {
            T v;
            std::memcpy(&v, base_ + offset, sizeof v);
            return v;
        }
        return get_wrapping<T>(offset);
    }
    template <class T>
    void set(std::uint16_t offset, T v) const {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
        static_assert(std::endian::native == std::endian::little, "values are copied as host bytes");
        if (std::uint32_t{offset} + sizeof(T) <= below_top_) [[likely]] {
            std::memcpy(base_ + offset, &v, sizeof v);
            return;
        }
        set_wrapping(offset, v);
    }

    // `count` bytes at an offset where they lie in host memory, for reading
    // in place; nullptr when they would cross the segment's end or the top
    // of the 1 MiB.
    const std::uint8_t* in_place(std::uint16_t offset, std::uint16_t count) const {
        if (std::uint32_t{offset} + count <= below_top_) [[likely]]
            return base_ + offset;
        return nullptr;
    }

    // The same for writing in place (up to the whole 64 KiB).
    std::uint8_t* bytes_at(std::uint16_t offset, std::uint32_t count) const {
        if (offset + count <= below_top_) [[likely]]
            return base_ + offset;
        return nullptr;
    }

    // The bytes from `offset` on that lie in one piece of host memory, up to
    // `count`: as Memory::run, for the fast paths of block work.
    std::span<std::uint8_t> run(std::uint16_t offset, std::size_t count) const {
        const std::size_t room = offset < below_top_ ? below_top_ - offset : 0;
        if (room == 0) [[unlikely]]
            return memory_->run(segment_, offset, count);
        return {base_ + offset, count < room ? count : room};
    }

private:
    // How far from a segment's base its bytes are plain RAM: to the end of
    // the segment, the top of the 1 MiB or the start of the video window.
    static std::uint32_t plain_bytes(std::uint32_t base) {
        std::uint32_t n = memory_size - base < 0x10000u ? memory_size - base : 0x10000u;
        if (base >= window_start && base < window_start + window_size) return 0;
        if (base < window_start && window_start - base < n) n = window_start - base;
        return n;
    }

    // The accesses that wrap or pass the top of the 1 MiB, out of line and
    // marked cold: the inline fast path then stays a compare and a host
    // access, and the function holding it keeps its registers for itself.
    [[gnu::noinline, gnu::cold]] std::uint8_t read8_past_top(std::uint16_t offset) const {
        return memory_->read8(segment_, offset);
    }
    [[gnu::noinline, gnu::cold]] std::uint16_t read16_wrapping(std::uint16_t offset) const {
        return memory_->read16(segment_, offset);
    }
    [[gnu::noinline, gnu::cold]] void write8_past_top(std::uint16_t offset, std::uint8_t value) const {
        memory_->write8(segment_, offset, value);
    }
    [[gnu::noinline, gnu::cold]] void write16_wrapping(std::uint16_t offset, std::uint16_t value) const {
        memory_->write16(segment_, offset, value);
    }
    template <class T>
    [[gnu::noinline, gnu::cold]] T get_wrapping(std::uint16_t offset) const {
        std::uint8_t b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            b[i] = memory_->read8(segment_, static_cast<std::uint16_t>(offset + i));
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    template <class T>
    [[gnu::noinline, gnu::cold]] void set_wrapping(std::uint16_t offset, T v) const {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            memory_->write8(segment_, static_cast<std::uint16_t>(offset + i), b[i]);
    }

    Memory* memory_;
    std::uint8_t* base_;
    std::uint32_t below_top_;  // bytes of the segment that are plain RAM (see plain_bytes)
    std::uint16_t segment_;
};

}  // namespace qbcall::machine
