#include "host/data_segment.hpp"

#include <cstring>
#include <vector>

namespace qbcall::host {

namespace {
// A string block: capacity word, owner word (descriptor offset, 0 when free),
// then the text, padded to a word.
constexpr std::uint16_t block_header = 4;
constexpr std::uint32_t block_size(std::uint32_t capacity) {
    return block_header + ((capacity + 1u) & ~1u);
}
constexpr std::uint32_t word_aligned(std::uint32_t bytes) {
    return (bytes + 1u) & ~1u;
}
// Most texts a program assigns are a few characters long, for which a call
// of the C library's copy costs more than the copy.
inline void copy_piece(char* to, std::string_view piece) {
    if (piece.size() <= 16) {
        for (std::size_t i = 0; i < piece.size(); ++i) to[i] = piece[i];
        return;
    }
    std::memcpy(to, piece.data(), piece.size());
}
}  // namespace

DataSegment::DataSegment(machine::Memory& memory, std::uint16_t segment, DataSegmentLayout layout)
    : memory_(&memory),
      segment_(segment),
      view_(memory, segment),
      layout_(layout),
      heap_top_(layout.heap_base),
      strings_base_(layout.strings_base),
      string_top_(layout.strings_base),
      stack_base_(layout.stack_base),
      stack_top_(layout.stack_base) {
    const auto whole = view_.run(0, 0x10000);
    host_begin_ = reinterpret_cast<char*>(whole.data());
    host_size_ = whole.size();
}

std::uint16_t DataSegment::allocate(std::uint16_t bytes) {
    const std::uint32_t size = word_aligned(bytes);
    // A freed block of the heap, first fit, when one is big enough.
    for (auto it = free_blocks_.begin(); it != free_blocks_.end(); ++it) {
        if (it->second < size) continue;
        const std::uint16_t at = it->first;
        const std::uint16_t rest = static_cast<std::uint16_t>(it->second - size);
        free_blocks_.erase(it);
        if (rest != 0) free_blocks_.emplace(static_cast<std::uint16_t>(at + size), rest);
        memory_->fill(segment_, at, size, 0);
        return at;
    }
    if (heap_top_ + size > strings_base_) {
        if (!shared_) throw BasicError(Error::out_of_memory);
        // The string space makes room: compacted down onto the heap, then moved
        // up by what the block needs.
        compact();
        const std::uint32_t need = heap_top_ + size - strings_base_;
        if (string_top_ + need > stack_base_) throw BasicError(Error::out_of_memory);
        move_strings_up(need);
    }
    const std::uint16_t at = heap_top_;
    memory_->fill(segment_, at, size, 0);
    heap_top_ = static_cast<std::uint16_t>(heap_top_ + size);
    return at;
}

void DataSegment::clear_from(std::uint16_t mark) {
    release_to(mark);
    free_blocks_.clear();
    strings_base_ = string_top_ = heap_top_;
    stack_top_ = stack_base_;
}

void DataSegment::release_to(std::uint16_t mark) {
    if (mark >= heap_top_) return;
    heap_top_ = mark;
    free_blocks_.erase(free_blocks_.lower_bound(mark), free_blocks_.end());
}

void DataSegment::free_block(std::uint16_t at, std::uint16_t bytes) {
    const auto size = static_cast<std::uint16_t>(word_aligned(bytes));
    if (size == 0 || at < layout_.heap_base || std::uint32_t{at} + size > heap_top_) return;
    auto [it, fresh] = free_blocks_.emplace(at, size);
    if (!fresh) return;  // freed already
    // Neighbours join, so a run of freed blocks is one block again.
    if (auto next = std::next(it); next != free_blocks_.end() && it->first + it->second == next->first) {
        it->second = static_cast<std::uint16_t>(it->second + next->second);
        free_blocks_.erase(next);
    }
    if (it != free_blocks_.begin()) {
        if (auto prev = std::prev(it); prev->first + prev->second == it->first) {
            prev->second = static_cast<std::uint16_t>(prev->second + it->second);
            free_blocks_.erase(it);
            it = prev;
        }
    }
    // A free block at the top lowers the top.
    if (it->first + it->second == heap_top_) {
        heap_top_ = it->first;
        free_blocks_.erase(it);
    }
}

std::uint16_t DataSegment::lay_out_program(std::uint32_t data_bytes, std::uint32_t stack_bytes) {
    data_bytes = word_aligned(data_bytes);
    stack_bytes = word_aligned(stack_bytes);
    if (stack_bytes < call_frame_reserve ||
        std::uint64_t{heap_top_} + data_bytes + min_string_space + stack_bytes > 0x10000u)
        throw BasicError(Error::out_of_memory);
    // Strings made before (by the caller, or by a program run earlier on this
    // segment) stay; the program's data is taken from the heap's top, and the
    // string space moves up for it.
    shared_ = true;
    free_blocks_.clear();
    const std::uint32_t new_stack_base = 0x10000u - stack_bytes;
    if (string_top_ > new_stack_base) compact();
    if (string_top_ > new_stack_base) throw BasicError(Error::out_of_memory);
    stack_base_ = stack_top_ = new_stack_base;
    const std::uint16_t at = heap_top_;
    if (data_bytes != 0) allocate(static_cast<std::uint16_t>(data_bytes));
    data_end_ = heap_top_;
    if (string_top_ == strings_base_) strings_base_ = string_top_ = heap_top_;  // empty: it starts right here
    return at;
}

void DataSegment::clear_program(std::uint32_t stack_bytes) {
    if (!shared_) throw std::logic_error("CLEAR without a program's layout");
    stack_bytes = word_aligned(stack_bytes);
    if (stack_bytes < call_frame_reserve || data_end_ + min_string_space + stack_bytes > 0x10000u)
        throw BasicError(Error::out_of_memory);
    memory_->fill(segment_, layout_.heap_base, data_end_ - layout_.heap_base, 0);
    heap_top_ = data_end_;
    free_blocks_.clear();
    strings_base_ = string_top_ = data_end_;
    stack_base_ = stack_top_ = 0x10000u - stack_bytes;
}

std::uint16_t DataSegment::push(std::uint16_t bytes) {
    const std::uint32_t size = word_aligned(bytes);
    if (stack_top_ + size > stack_limit()) throw BasicError(Error::out_of_stack_space);
    const auto at = static_cast<std::uint16_t>(stack_top_);
    // Frames are small and pushed on every call: zeroed where the segment's
    // bytes lie in host memory (always, but at the top of the 1 MiB), the
    // words of a temporary or a small frame with two stores that overlap
    // where the size is not their sum.
    if (at + size <= host_size_) {
        char* frame = host_begin_ + at;
        constexpr std::uint64_t zero = 0;
        if (size > 16) {
            std::memset(frame, 0, size);
        } else if (size >= 8) {
            std::memcpy(frame, &zero, 8);
            std::memcpy(frame + size - 8, &zero, 8);
        } else if (size >= 4) {
            std::memcpy(frame, &zero, 4);
            std::memcpy(frame + size - 4, &zero, 4);
        } else if (size == 2) {
            std::memcpy(frame, &zero, 2);
        }
    } else {
        memory_->fill(segment_, at, size, 0);
    }
    stack_top_ += size;
    return at;
}

std::uint16_t DataSegment::new_descriptor() {
    return allocate(4);
}

std::string DataSegment::text(std::uint16_t descriptor) const {
    const std::uint16_t length = string_length(descriptor);
    std::string out(length, '\0');
    memory_->read_block(segment_, string_offset(descriptor),
                        {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    return out;
}

void DataSegment::release_string(std::uint16_t descriptor) {
    const std::uint16_t length = string_length(descriptor);
    const std::uint16_t text = string_offset(descriptor);
    if (length != 0 && text >= strings_base_ + block_header && text < string_top_) {
        const auto block = static_cast<std::uint16_t>(text - block_header);
        if (read16(static_cast<std::uint16_t>(block + 2)) == descriptor)
            write16(static_cast<std::uint16_t>(block + 2), 0);
    }
    write16(descriptor, 0);
    write16(static_cast<std::uint16_t>(descriptor + 2), 0);
}

std::uint16_t DataSegment::allocate_text(std::uint16_t length) {
    const auto block = static_cast<std::uint16_t>(string_top_);
    write16(block, length);
    write16(static_cast<std::uint16_t>(block + 2), 0);
    string_top_ += block_size(length);
    return static_cast<std::uint16_t>(block + block_header);
}

// Whether `text` lies in this segment's bytes from..to (exclusive): a text
// a BASIC program reads where it lies, given back to be stored.
[[gnu::always_inline]] inline bool DataSegment::overlaps(std::string_view text, std::uint32_t from,
                                                         std::uint32_t to) const {
    if (text.empty() || text.data() < host_begin_ || text.data() >= host_begin_ + host_size_) return false;
    const auto first = static_cast<std::uint32_t>(text.data() - host_begin_);
    const auto end = first + static_cast<std::uint32_t>(text.size());
    return first < to && from < end;
}

void DataSegment::assign(std::uint16_t descriptor, std::string_view text) {
    assign(descriptor, text, {});
}

void DataSegment::assign(std::uint16_t descriptor, std::string_view head, std::string_view tail) {
    const std::size_t total = head.size() + tail.size();
    if (total > 0x7FFF) throw BasicError(Error::string_too_long);
    const auto length = static_cast<std::uint16_t>(total);
    const std::uint16_t old_length = read16(descriptor);
    const std::uint16_t old_text = read16(static_cast<std::uint16_t>(descriptor + 2));
    const std::uint32_t top = string_top_;
    // What storing the new text writes before the pieces are copied: the
    // old block's owner word and the new block's header above the top (the
    // descriptor comes last). A piece read where it lies in the segment (a
    // piece of the old text, any string variable's) is spoiled only if it
    // lies there, or in the new block itself.
    auto spoiled = [&](std::string_view piece) {
        const auto at =
            reinterpret_cast<std::uintptr_t>(piece.data()) - reinterpret_cast<std::uintptr_t>(host_begin_);
        if (piece.empty() || at >= host_size_) return false;
        const auto first = static_cast<std::uint32_t>(at);
        const auto last = first + static_cast<std::uint32_t>(piece.size());
        return last > top || (first < old_text && old_text - 2u < last);
    };
    // The common case, as the machine does it: the old block is released
    // and the new one taken at the top of the string space, one copy of each
    // piece, all as host bytes. Only a piece the stores could spoil, a full
    // string space (compaction moves texts) or bytes that wrap at the top of
    // the 1 MiB take the general path, with a copy of the text made first.
    const std::uint32_t end = top + block_size(length);
    if (length == 0 || end > stack_base_ || end > host_size_ || descriptor + 4u > host_size_ ||
        spoiled(head) || spoiled(tail)) [[unlikely]] {
        assign_joined(descriptor, head, tail);
        return;
    }
    char* const bytes = host_begin_;
    auto set_word = [bytes](std::uint32_t at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); };
    if (old_length != 0 && old_text >= strings_base_ + block_header && old_text < top) {
        std::uint16_t owner;
        std::memcpy(&owner, bytes + old_text - 2, 2);
        if (owner == descriptor) set_word(old_text - 2u, 0);
    }
    const std::uint32_t at = top + block_header;
    set_word(top, length);
    set_word(top + 2, descriptor);
    copy_piece(bytes + at, head);
    copy_piece(bytes + at + head.size(), tail);
    string_top_ = end;
    set_word(descriptor, length);
    set_word(descriptor + 2u, static_cast<std::uint16_t>(at));
}

// The pieces joined in a text of their own first; out of line, so that the
// common assignment holds no string of its own to make and destroy.
void DataSegment::assign_joined(std::uint16_t descriptor, std::string_view head, std::string_view tail) {
    std::string copy;
    copy.reserve(head.size() + tail.size());
    copy.append(head).append(tail);
    assign_copy(descriptor, copy);
}

// The text is the caller's own copy, outside the segment.
void DataSegment::assign_copy(std::uint16_t descriptor, std::string_view text) {
    const auto length = static_cast<std::uint16_t>(text.size());
    const std::uint32_t need = block_size(length);
    if (length != 0 && string_top_ + need > stack_base_) {
        // Full at the top: compacted first (moving texts changes no value,
        // so a refused assignment still keeps the variable's old one); the
        // old text's room counts too, once it is freed.
        compact();
        if (string_top_ + need > stack_base_) {
            const std::uint16_t old_length = string_length(descriptor);
            if (old_length == 0 || string_top_ - block_size(old_length) + need > stack_base_)
                throw BasicError(Error::out_of_string_space);
            release_string(descriptor);
            compact();
        } else {
            release_string(descriptor);
        }
    } else {
        release_string(descriptor);
    }
    if (length == 0) return;
    const std::uint16_t at = allocate_text(length);
    store_bytes(at, text);
    write16(static_cast<std::uint16_t>(at - 2), descriptor);
    write16(descriptor, length);
    write16(static_cast<std::uint16_t>(descriptor + 2), at);
}

bool DataSegment::append_in_place(std::uint16_t descriptor, std::string_view tail) {
    const std::uint16_t length = string_length(descriptor);
    const std::uint16_t text = string_offset(descriptor);
    if (length == 0 || text < strings_base_ + block_header || text >= string_top_) return false;
    const auto block = static_cast<std::uint16_t>(text - block_header);
    if (read16(static_cast<std::uint16_t>(block + 2)) != descriptor || read16(block) != length) return false;
    if (block + block_size(length) != string_top_) return false;
    const std::size_t new_length = length + tail.size();
    if (new_length > 0x7FFF) return false;
    const std::uint32_t new_top = block + block_size(static_cast<std::uint32_t>(new_length));
    if (new_top > stack_base_) return false;
    if (overlaps(tail, text + length, new_top)) [[unlikely]]  // the tail lies where it is to go
        return append_copy(descriptor, tail);
    if (new_top <= host_size_)
        copy_piece(host_begin_ + text + length, tail);
    else
        store_bytes(static_cast<std::uint16_t>(text + length), tail);
    write16(block, static_cast<std::uint16_t>(new_length));
    write16(descriptor, static_cast<std::uint16_t>(new_length));
    string_top_ = new_top;
    return true;
}

// The tail copied out first; out of line, so that the common append holds
// no string of its own to make and destroy.
bool DataSegment::append_copy(std::uint16_t descriptor, std::string_view tail) {
    const std::string copy(tail);
    return append_in_place(descriptor, copy);
}

void DataSegment::compact() {
    ++compactions_;
    // A program's string space starts wherever the near heap ends: the room a
    // shrunken heap left below it is taken back first.
    std::uint32_t write = shared_ ? heap_top_ : strings_base_;
    std::uint32_t read = strings_base_;
    strings_base_ = write;
    while (read < string_top_) {
        const auto block = static_cast<std::uint16_t>(read);
        const std::uint16_t capacity = read16(block);
        const std::uint16_t owner = read16(static_cast<std::uint16_t>(block + 2));
        const std::uint32_t size = block_size(capacity);
        if (owner != 0) {
            // Live blocks shrink to their descriptor's length as they move.
            const std::uint16_t length = string_length(owner);
            const std::uint32_t new_size = block_size(length);
            if (write != read)
                move_bytes(static_cast<std::uint16_t>(write), block, std::uint32_t{block_header} + length);
            write16(static_cast<std::uint16_t>(write), length);
            write16(static_cast<std::uint16_t>(owner + 2), static_cast<std::uint16_t>(write + block_header));
            write += new_size;
        }
        read += size;
    }
    string_top_ = write;
}

void DataSegment::store_bytes(std::uint16_t at, std::string_view bytes) {
    if (bytes.empty()) return;
    if (const auto run = view_.run(at, bytes.size()); run.size() == bytes.size())
        std::memcpy(run.data(), bytes.data(), bytes.size());
    else
        memory_->write_block(segment_, at,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void DataSegment::move_bytes(std::uint16_t to, std::uint16_t from, std::uint32_t count) {
    const auto target = view_.run(to, count);
    const auto source = view_.run(from, count);
    if (target.size() == count && source.size() == count) {
        std::memmove(target.data(), source.data(), count);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        memory_->write8(segment_, static_cast<std::uint16_t>(to + i),
                        memory_->read8(segment_, static_cast<std::uint16_t>(from + i)));
}

void DataSegment::move_strings_up(std::uint32_t bytes) {
    bytes = word_aligned(bytes);
    if (string_top_ > strings_base_) {
        // The blocks move as one run, highest byte first, so none is overwritten
        // before it has moved; then each descriptor follows its text.
        for (std::uint32_t i = string_top_; i-- > strings_base_;)
            memory_->write8(segment_, static_cast<std::uint16_t>(i + bytes),
                            memory_->read8(segment_, static_cast<std::uint16_t>(i)));
        for (std::uint32_t at = strings_base_ + bytes; at < string_top_ + bytes;) {
            const auto block = static_cast<std::uint16_t>(at);
            const std::uint16_t owner = read16(static_cast<std::uint16_t>(block + 2));
            if (owner != 0)
                write16(static_cast<std::uint16_t>(owner + 2), static_cast<std::uint16_t>(at + block_header));
            at += block_size(read16(block));
        }
    }
    strings_base_ += bytes;
    string_top_ += bytes;
}

std::size_t DataSegment::live_string_bytes() const {
    std::size_t live = 0;
    for (std::uint32_t read = strings_base_; read < string_top_;) {
        const auto block = static_cast<std::uint16_t>(read);
        const std::uint16_t capacity = read16(block);
        const std::uint16_t owner = read16(static_cast<std::uint16_t>(block + 2));
        if (owner != 0) live += block_size(string_length(owner));
        read += block_size(capacity);
    }
    return live;
}

std::size_t DataSegment::string_space_free() const {
    const std::uint32_t floor = shared_ ? heap_top_ : strings_base_;
    return stack_base_ - floor - live_string_bytes();
}

}  // namespace qbcall::host
