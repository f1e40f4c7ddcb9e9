/*
 * Carries out interrupt 21h calls by turning the register image into kernel or memory arena calls
 * and writing the outcome back. Most adapters end in answer, which alone decides between a result
 * and an error code with carry set. The object also hands itself to the kernel as console and
 * printer, so a DOS call can come back through put or get and go on to the BIOS. Searches live in
 * the caller's transfer area: find next continues from the record that find first left there.
 */
#include "machine/dos/dos.hpp"

#include <vector>

#include "machine/bios_data_area.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/functions.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::machine::dos {

namespace {

void succeed(Registers& r) {
    r.carry = false;
}
void fail(Registers& r, std::uint16_t code) {
    r.ax = code;
    r.carry = true;
}

// Carry and AX from a result; `encode` puts a value into the registers.
template <class T, class Encode>
void answer(Registers& r, const Result<T>& result, Encode encode) {
    // A failure returns before encode runs, so only AX and the carry change and the other
    // registers keep what the caller passed in.
    if (!result) return fail(r, result.error());
    encode(*result);
    succeed(r);
}
// With no value to encode, success only clears the carry. AX keeps its input, so a successful
// close still has 3Eh in AH.
void answer(Registers& r, const Status& status) {
    answer(r, status, [](Done) {});
}

constexpr std::uint8_t bios_video = 0x10;
constexpr std::uint8_t bios_keyboard = 0x16;

}  // namespace

// The kernel receives this object's console and printer while the members after it, such as the
// pending scan code and the teletype colour, are not yet built, so its constructor must not call
// back into them. Until function 1Ah moves it, the transfer area is at offset 80h of the program
// segment prefix. The 10000h byte buffer holds the largest transfer CX can ask for, FFFFh.
Dos::Dos(Machine& machine, const DosSettings& settings)
    : machine_(machine),
      settings_(settings),
      kernel_(host_, *this, *this, settings),
      dta_segment_(memory_map::psp_segment),
      dta_offset_(0x80),
      // The arena's first header is the paragraph below the free memory, so
      // the first block begins at the free memory's first segment.
      arena_(machine.memory(), static_cast<std::uint16_t>(memory_map::free_memory_segment - 1),
             memory_map::top_of_conventional, memory_map::psp_segment),
      transfer_(std::make_unique_for_overwrite<std::uint8_t[]>(0x10000)) {}

Dos::~Dos() = default;

// Carry is cleared or set by the adapters that use answer, fail or succeed. The others, such as
// the date and current disk calls, leave the flag as it came in.
void Dos::service(Registers& r) {
    switch (r.ah()) {
    case function::direct_console:
        direct_console(r);
        break;
    case function::select_disk:
        select_disk(r);
        break;
    case function::current_disk:
        current_disk(r);
        break;
    case function::set_transfer_area:
        set_transfer_area(r);
        break;
    case function::get_date:
        get_date(r);
        break;
    case function::get_transfer_area:
        get_transfer_area(r);
        break;
    case function::get_version:
        get_version(r);
        break;
    case function::free_space:
        free_space(r);
        break;
    case function::make_directory:
        make_directory(r);
        break;
    case function::remove_directory:
        remove_directory(r);
        break;
    case function::change_directory:
        change_directory(r);
        break;
    case function::create:
        create_file(r);
        break;
    case function::open:
        open_file(r);
        break;
    case function::close:
        close_file(r);
        break;
    case function::read:
        read_file(r);
        break;
    case function::write:
        write_file(r);
        break;
    case function::delete_file:
        delete_file(r);
        break;
    case function::move_pointer:
        move_pointer(r);
        break;
    case function::attributes:
        file_attributes(r);
        break;
    case function::current_directory:
        current_directory(r);
        break;
    case function::allocate_memory:
        allocate_memory(r);
        break;
    case function::free_memory:
        free_memory(r);
        break;
    case function::resize_memory:
        resize_memory(r);
        break;
    case function::find_first:
        find_first(r);
        break;
    case function::find_next:
        find_next(r);
        break;
    case function::rename_file:
        rename_file(r);
        break;
    case function::file_stamp:
        file_stamp(r);
        break;
    case function::ioctl:
        ioctl(r);
        break;
    case function::lock_region:
        lock_region(r);
        break;
    case function::true_name:
        true_name(r);
        break;
    default:
        // Functions this DOS does not offer answer as DOS does for them.
        r.set_al(0);
        // Older functions have no error code to return, so AL = 0 is their whole answer. For the
        // newer ones fail then replaces all of AX, including that zero.
        if (r.ah() >= function::first_with_error_code) fail(r, error::invalid_function);
        break;
    }
}

// ---- memory ----------------------------------------------------------------

// 48h: BX paragraphs; AX the block's segment, or error 8 with BX the largest.
void Dos::allocate_memory(Registers& r) {
    const Result<std::uint16_t> block = arena_.allocate(r.bx);
    // BX changes for this error only. Programs rely on it by asking for FFFFh paragraphs, which
    // cannot succeed, to learn the size of the largest free block.
    if (!block && block.error() == error::insufficient_memory) r.bx = arena_.largest_free();
    answer(r, block, [&](std::uint16_t segment) { r.ax = segment; });
}

// 49h: ES the block's segment.
void Dos::free_memory(Registers& r) {
    answer(r, arena_.free(r.es));
}

// 4Ah: ES the block, BX its new size; error 8 with BX the most it could have.
void Dos::resize_memory(Registers& r) {
    std::uint16_t largest = 0;
    const Status s = arena_.resize(r.es, r.bx, largest);
    if (!s && s.error() == error::insufficient_memory) r.bx = largest;
    answer(r, s);
}

// ---- names -----------------------------------------------------------------

std::optional<std::string> Dos::read_name(std::uint16_t seg, std::uint16_t off) const {
    std::string name;
    // The limit counts the closing zero, so the longest name accepted has 127 characters. A zero
    // in the first byte gives an empty name rather than nullopt, and the kernel decides what that
    // means.
    for (std::size_t i = 0; i < max_name_bytes; ++i) {
        const auto c = machine_.memory().read8(seg, static_cast<std::uint16_t>(off + i));
        if (c == 0) return name;
        name += static_cast<char>(c);
    }
    return std::nullopt;
}

// ---- console ---------------------------------------------------------------

void Dos::put(std::uint8_t c) {
    // A fresh register image keeps the BIOS call from disturbing the registers of the DOS call in
    // progress. The page is read anew for each character, so output follows a program that
    // switches the active page.
    Registers v;
    v.set_ah(0x0E);
    v.set_al(c);
    v.set_bh(machine_.memory().read8(bda::segment, bda::active_page));
    v.set_bl(teletype_colour_);
    machine_.interrupt(bios_video, v);
}

std::optional<std::uint8_t> Dos::get() {
    // This comes before any look at the keyboard, so the scan code directly follows the 0 that
    // announced it and no other key can slip in between.
    if (pending_scan_) {
        const auto scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    if (!machine_.has_service(bios_keyboard)) return std::nullopt;
    Registers k;
    // Function 01h only looks: it reports an empty buffer in the zero flag and leaves a waiting
    // key in place. Function 00h waits for a key, so calling it without this check would block a
    // caller that expects an immediate answer.
    k.set_ah(0x01);
    machine_.interrupt(bios_keyboard, k);
    if (k.zero) return std::nullopt;
    k = Registers{};
    k.set_ah(0x00);
    machine_.interrupt(bios_keyboard, k);
    // F1, for example, arrives as AX = 3B00h: this call returns 0 and the next one returns 3Bh.
    if (k.al() == 0) pending_scan_ = k.ah();  // an extended key: 0 now, its scan code next
    return k.al();
}

bool Dos::printer_attached() {
    return machine_.print_screen().has_printer();
}

// The length travels with the bytes, so a zero byte in printer data does not end the text.
bool Dos::print(std::span<const std::uint8_t> bytes) {
    return machine_.print_screen().print(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Dos::direct_console(Registers& r) {
    // FFh in DL asks for input, so the character FFh itself cannot be written through this
    // function.
    if (r.dl() != 0xFF) {
        put(r.dl());
        r.set_al(r.dl());
        return;
    }
    const auto c = get();
    // The flag has to be tested, not AL: an empty keyboard and the first half of an extended key
    // both give AL = 0, but only the empty keyboard sets the zero flag.
    r.zero = !c;
    r.set_al(c.value_or(0));
}

// ---- drives, transfer area, date, version ---------------------------------

void Dos::select_disk(Registers& r) {
    r.set_al(kernel_.select_drive(r.dl()));
}

void Dos::current_disk(Registers& r) {
    r.set_al(kernel_.current_drive());
}

void Dos::set_transfer_area(Registers& r) {
    // Only the address is kept. The memory there is read or written when a search runs, so a
    // program can switch between areas to keep several searches going.
    dta_segment_ = r.ds;
    dta_offset_ = r.dx;
}

void Dos::get_transfer_area(Registers& r) {
    r.es = dta_segment_;
    r.bx = dta_offset_;
}

void Dos::get_date(Registers& r) {
    const std::time_t now = kernel_.now();
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // localtime_r counts years from 1900 and months from 0, so 15 March 1994 comes as 94 and 2 and
    // leaves as CX = 1994, DH = 3, DL = 15. The weekday needs no change, as both sides count from
    // Sunday = 0.
    r.cx = static_cast<std::uint16_t>(tm.tm_year + 1900);
    r.set_dh(static_cast<std::uint8_t>(tm.tm_mon + 1));
    r.set_dl(static_cast<std::uint8_t>(tm.tm_mday));
    r.set_al(static_cast<std::uint8_t>(tm.tm_wday));
}

void Dos::get_version(Registers& r) {
    r.set_al(settings_.version_major);
    r.set_ah(settings_.version_minor);
    r.bx = 0;
    r.cx = 0;
}

void Dos::free_space(Registers& r) {
    const auto space = kernel_.free_space(r.dl());
    if (!space) {
        // FFFFh in AX is the only sign of failure here; the carry is not touched. On success AX *
        // BX * CX is the free space in bytes: 4 sectors of 512 bytes and 1000 free clusters make
        // 2,048,000.
        r.ax = 0xFFFF;
        return;
    }
    r.ax = space->sectors_per_cluster;
    r.bx = space->free_clusters;
    r.cx = space->bytes_per_sector;
    r.dx = space->clusters;
}

// ---- directories -----------------------------------------------------------

void Dos::make_directory(Registers& r) {
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.make_directory(*name));
}

void Dos::remove_directory(Registers& r) {
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.remove_directory(*name));
}

void Dos::change_directory(Registers& r) {
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.change_directory(*name));
}

void Dos::current_directory(Registers& r) {
    answer(r, kernel_.current_directory(r.dl()), [&](const std::string& text) {
        auto& m = machine_.memory();
        for (std::size_t i = 0; i < text.size(); ++i)
            m.write8(r.ds, static_cast<std::uint16_t>(r.si + i), static_cast<std::uint8_t>(text[i]));
        // The zero goes right after the text: for a five-letter directory it lands at SI + 5.
        // Offsets wrap within the segment, as they do when names are read.
        m.write8(r.ds, static_cast<std::uint16_t>(r.si + text.size()), 0);
        r.ax = 0x0100;
    });
}

// ---- handles ---------------------------------------------------------------

void Dos::create_file(Registers& r) {
    // The attributes are checked before the name is read, so asking for a label or directory gives
    // access denied even when the name is unusable too.
    if (r.cx & (attribute::volume | attribute::directory)) return fail(r, error::access_denied);
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.create(*name, r.cx), [&](std::uint16_t handle) { r.ax = handle; });
}

void Dos::open_file(Registers& r) {
    const std::uint8_t mode = r.al();
    // The low three bits are the access, 0 to 2, and bits 4 to 6 the sharing mode, 0 to 4. So 42h
    // passes with access 2 and sharing 4, while 03h and 50h are refused. The kernel gets the whole
    // byte, including the bits not tested here.
    if ((mode & 0x07) > 2 || ((mode >> 4) & 0x07) > 4) return fail(r, error::invalid_access);
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.open(*name, mode), [&](std::uint16_t handle) { r.ax = handle; });
}

void Dos::close_file(Registers& r) {
    answer(r, kernel_.close(r.bx));
}

void Dos::read_file(Registers& r) {
    const std::span buffer(transfer_.get(), r.cx);
    answer(r, kernel_.read(r.bx, buffer), [&](std::size_t got) {
        // Only the bytes actually read are copied, since the rest of the buffer may hold data from
        // an earlier transfer. A short count is still a success, and the caller learns of it from
        // AX.
        machine_.memory().write_block(r.ds, r.dx, buffer.first(got));
        r.ax = static_cast<std::uint16_t>(got);
    });
}

void Dos::write_file(Registers& r) {
    const std::span buffer(transfer_.get(), r.cx);
    machine_.memory().read_block(r.ds, r.dx, buffer);
    // AX reports what the kernel wrote, which the caller has to compare with CX, because carry
    // stays clear whenever the kernel returns a count.
    answer(r, kernel_.write(r.bx, buffer), [&](std::size_t put) { r.ax = static_cast<std::uint16_t>(put); });
}

void Dos::delete_file(Registers& r) {
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.delete_file(*name));
}

// DS:DX the old name, ES:DI the new one.
void Dos::rename_file(Registers& r) {
    const auto from = read_name(r.ds, r.dx);
    const auto to = read_name(r.es, r.di);
    if (!from || !to) return fail(r, error::path_not_found);
    answer(r, kernel_.rename(*from, *to));
}

void Dos::move_pointer(Registers& r) {
    // CX is the high half: CX = 1 and DX = 2 make 65538. The new position goes back with its high
    // half in DX and low half in AX, so 65538 returns as DX = 1, AX = 2.
    const std::uint32_t offset = (std::uint32_t{r.cx} << 16) | r.dx;
    answer(r, kernel_.seek(r.bx, r.al(), offset), [&](std::uint32_t now) {
        r.ax = static_cast<std::uint16_t>(now);
        r.dx = static_cast<std::uint16_t>(now >> 16);
    });
}

void Dos::lock_region(Registers& r) {
    // AL 0 locks, 1 unlocks; BX the handle; CX:DX the offset, SI:DI the length.
    if (r.al() > 1) return fail(r, error::invalid_function);
    const std::uint32_t offset = (std::uint32_t{r.cx} << 16) | r.dx;
    const std::uint32_t length = (std::uint32_t{r.si} << 16) | r.di;
    // The flag is true for unlocking, which is AL = 1.
    answer(r, kernel_.lock(r.bx, r.al() == 1, offset, length));
}

void Dos::file_stamp(Registers& r) {
    if (r.al() > 1) return fail(r, error::invalid_function);
    if (r.al() == 0) {
        return answer(r, kernel_.stamp(r.bx), [&](DosStamp s) {
            r.cx = s.time;
            r.dx = s.date;
        });
    }
    // Time in CX and date in DX match what AL = 0 returns, so a program can read a stamp and later
    // put it back without rearranging registers.
    answer(r, kernel_.set_stamp(r.bx, DosStamp{r.cx, r.dx}));
}

// DS:SI name, ES:DI a 128-byte buffer for the true name and its zero.
void Dos::true_name(Registers& r) {
    // The name is copied out in full before anything is written, so the output buffer may overlap
    // the input name.
    const auto name = read_name(r.ds, r.si);
    if (!name) return fail(r, error::path_not_found);
    answer(r, kernel_.true_name(*name), [&](const std::string& text) {
        auto& memory = machine_.memory();
        for (std::size_t i = 0; i < text.size(); ++i)
            memory.write8(r.es, static_cast<std::uint16_t>(r.di + i), static_cast<std::uint8_t>(text[i]));
        memory.write8(r.es, static_cast<std::uint16_t>(r.di + text.size()), 0);
        r.ax = 0;
    });
}

// ---- attributes ------------------------------------------------------------

void Dos::file_attributes(Registers& r) {
    if (r.al() > 1) return fail(r, error::invalid_function);
    const auto name = read_name(r.ds, r.dx);
    if (!name) return fail(r, error::path_not_found);
    if (r.al() == 0) {
        return answer(r, kernel_.attribute(*name), [&](std::uint8_t a) {
            r.cx = a;
            r.ax = a;
        });
    }
    answer(r, kernel_.set_attribute(*name, r.cx));
}

// ---- search ----------------------------------------------------------------

void Dos::find_first(Registers& r) {
    auto& memory = machine_.memory();
    const auto name = read_name(r.ds, r.dx);
    // An unreadable name becomes an ordinary failed search, so it takes the same path below and
    // also overwrites any older search state in the transfer area.
    const Result<FirstMatch> first =
        name ? kernel_.find_first(*name, r.cx) : Result<FirstMatch>(Failure{error::path_not_found});
    if (!first) {
        // A failed search leaves a state that find next refuses.
        write_find_record(memory, dta_segment_, dta_offset_, kernel_.invalid_search(), nullptr);
        return fail(r, first.error());
    }
    write_find_record(memory, dta_segment_, dta_offset_, first->state, first->entry);
    r.ax = 0;
    succeed(r);
}

void Dos::find_next(Registers& r) {
    auto& memory = machine_.memory();
    SearchState state{};
    // The state comes from the caller's memory, so the transfer area must still hold, or again
    // hold, the record of the search to be continued.
    memory.read_block(dta_segment_, dta_offset_, state);
    const auto next = kernel_.find_next(state);
    // Nothing is written on failure, so after the last match the transfer area still shows that
    // match.
    if (!next) return fail(r, next.error());
    write_find_record(memory, dta_segment_, dta_offset_, state, *next);
    r.ax = 0;
    succeed(r);
}

}  // namespace qbcall::machine::dos
