#include "host/data_segment.hpp"

namespace qbcall::host {

namespace {
// A string block: capacity word, owner word (descriptor offset, 0 when free),
// then the text, padded to a word.
constexpr std::uint16_t block_header = 4;
constexpr std::uint32_t block_size(std::uint32_t capacity) { return block_header + ((capacity + 1u) & ~1u); }
}  // namespace

DataSegment::DataSegment(machine::Memory& memory, std::uint16_t segment, DataSegmentLayout layout)
    : memory_(&memory), segment_(segment), layout_(layout), heap_top_(layout.heap_base),
      string_top_(layout.strings_base) {}

std::uint16_t DataSegment::allocate(std::uint16_t bytes) {
    const std::uint32_t size = (std::uint32_t{bytes} + 1u) & ~1u;
    if (heap_top_ + size > layout_.strings_base) throw BasicError(7, "Out of memory");
    const std::uint16_t at = heap_top_;
    memory_->fill(segment_, at, size, 0);
    heap_top_ = static_cast<std::uint16_t>(heap_top_ + size);
    return at;
}

void DataSegment::clear_from(std::uint16_t mark) {
    release_to(mark);
    string_top_ = layout_.strings_base;
}

void DataSegment::release_to(std::uint16_t mark) {
    if (mark < heap_top_) heap_top_ = mark;
}

std::uint16_t DataSegment::new_descriptor() { return allocate(4); }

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
    if (length != 0 && text >= layout_.strings_base + block_header && text < layout_.stack_base) {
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
bool DataSegment::overlaps(std::string_view text, std::uint32_t from, std::uint32_t to) const {
    const auto whole = memory_->run(segment_, 0, 0x10000);
    const auto* begin = reinterpret_cast<const char*>(whole.data());
    if (text.empty() || text.data() < begin || text.data() >= begin + whole.size()) return false;
    const auto first = static_cast<std::uint32_t>(text.data() - begin);
    const auto end = first + static_cast<std::uint32_t>(text.size());
    return first < to && from < end;
}

void DataSegment::assign(std::uint16_t descriptor, std::string_view text) {
    if (text.size() > 0x7FFF) throw BasicError(15, "String too long");
    const auto length = static_cast<std::uint16_t>(text.size());
    // The new text may lie in the segment itself (a piece of the old one, or
    // any string read where it lies). Compaction moves texts, so then it is
    // copied out first; else only what this writes could spoil it: the
    // descriptor, the old block's owner word and the new block above the top.
    const bool compacting = length != 0 && string_top_ + block_size(length) > layout_.stack_base;
    const std::uint16_t old_text = string_offset(descriptor);
    std::string copy;
    if (compacting || overlaps(text, descriptor, descriptor + 4u) || overlaps(text, string_top_, 0x10000u) ||
        overlaps(text, old_text - 2u, old_text)) {
        copy.assign(text);
        text = copy;
    }
    if (compacting) {
        // Full at the top: the old text's room counts too, once it is freed.
        // Refuse before touching anything, so a failed assignment keeps the
        // variable's old value.
        const std::uint16_t old_length = string_length(descriptor);
        const std::size_t reclaimable = string_space_free() + (old_length != 0 ? block_size(old_length) : 0);
        if (reclaimable < block_size(length)) throw BasicError(14, "Out of string space");
        release_string(descriptor);
        compact();
    } else {
        release_string(descriptor);
    }
    if (length == 0) return;
    const std::uint16_t at = allocate_text(length);
    memory_->write_block(segment_, at, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    write16(static_cast<std::uint16_t>(at - 2), descriptor);
    write16(descriptor, length);
    write16(static_cast<std::uint16_t>(descriptor + 2), at);
}

bool DataSegment::append_in_place(std::uint16_t descriptor, std::string_view tail) {
    const std::uint16_t length = string_length(descriptor);
    const std::uint16_t text = string_offset(descriptor);
    if (length == 0 || text < layout_.strings_base + block_header || text >= layout_.stack_base) return false;
    const auto block = static_cast<std::uint16_t>(text - block_header);
    if (read16(static_cast<std::uint16_t>(block + 2)) != descriptor || read16(block) != length) return false;
    if (block + block_size(length) != string_top_) return false;
    const std::size_t new_length = length + tail.size();
    if (new_length > 0x7FFF) return false;
    const std::uint32_t new_top = block + block_size(static_cast<std::uint32_t>(new_length));
    if (new_top > layout_.stack_base) return false;
    std::string copy;
    if (overlaps(tail, text + length, new_top)) {  // the tail lies where it is to go
        copy.assign(tail);
        tail = copy;
    }
    memory_->write_block(segment_, static_cast<std::uint16_t>(text + length),
                         {reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size()});
    write16(block, static_cast<std::uint16_t>(new_length));
    write16(descriptor, static_cast<std::uint16_t>(new_length));
    string_top_ = new_top;
    return true;
}

void DataSegment::compact() {
    ++compactions_;
    std::uint32_t read = layout_.strings_base;
    std::uint32_t write = layout_.strings_base;
    while (read < string_top_) {
        const auto block = static_cast<std::uint16_t>(read);
        const std::uint16_t capacity = read16(block);
        const std::uint16_t owner = read16(static_cast<std::uint16_t>(block + 2));
        const std::uint32_t size = block_size(capacity);
        if (owner != 0) {
            // Live blocks shrink to their descriptor's length as they move.
            const std::uint16_t length = string_length(owner);
            const std::uint32_t new_size = block_size(length);
            if (write != read) {
                for (std::uint32_t i = 0; i < std::uint32_t{block_header} + length; ++i)
                    memory_->write8(segment_, static_cast<std::uint16_t>(write + i),
                                    memory_->read8(segment_, static_cast<std::uint16_t>(read + i)));
            }
            write16(static_cast<std::uint16_t>(write), length);
            write16(static_cast<std::uint16_t>(owner + 2), static_cast<std::uint16_t>(write + block_header));
            write += new_size;
        }
        read += size;
    }
    string_top_ = write;
}

std::size_t DataSegment::string_space_free() const {
    std::size_t live = 0;
    for (std::uint32_t read = layout_.strings_base; read < string_top_;) {
        const auto block = static_cast<std::uint16_t>(read);
        const std::uint16_t capacity = read16(block);
        const std::uint16_t owner = read16(static_cast<std::uint16_t>(block + 2));
        if (owner != 0) live += block_size(string_length(owner));
        read += block_size(capacity);
    }
    return layout_.stack_base - layout_.strings_base - live;
}

}  // namespace qbcall::host
