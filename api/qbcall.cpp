// The C interface: a session is a modelled machine, the library loaded into
// it and a caller with its data segment. Nothing thrown by the model leaves
// this file; each failure becomes a status code and a message kept in the
// session. Every function that takes a session goes through a Use
// (api/sessions.hpp): the handle looked up, the session entered for the call.
#include "qbcall/qbcall.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/session.hpp"
#include "api/sessions.hpp"
#include "host/key_script.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/bios_keyboard.hpp"
#include "routines/registry.hpp"
#include "screen/text_screen.hpp"

using qbcall::api::Session;
using qbcall::api::Use;

namespace qbcall::api {

// The constructor of Session and qbcall_config_check both come through here, so the check and the
// real thing refuse the same settings. The first bad setting throws and the later ones are not
// looked at. The keys are not looked at here either: both callers parse them afterwards.
machine::MachineConfig machine_config(const qbcall_config& c) {
    machine::MachineConfig config;
    // The field is a plain int, so any value can arrive. Without this test the choice below would
    // take 7, say, for the monochrome display.
    if (c.display != QBCALL_DISPLAY_COLOUR && c.display != QBCALL_DISPLAY_MONOCHROME)
        throw ConfigError("display must be QBCALL_DISPLAY_COLOUR or QBCALL_DISPLAY_MONOCHROME");
    config.display =
        c.display == QBCALL_DISPLAY_COLOUR ? machine::Display::colour : machine::Display::monochrome;
    if (c.columns != 80 && c.columns != 40) throw ConfigError("columns must be 80 or 40");
    if (c.columns == 40 && c.display == QBCALL_DISPLAY_MONOCHROME)
        throw ConfigError("the monochrome display has 80 columns");
    config.columns = static_cast<std::uint16_t>(c.columns);
    // Whatever drives a default MachineConfig lists are dropped, so a null drive_c leaves the
    // machine with none.
    config.drives.clear();
    // The drive is checked as the command line checks --drive: a directory
    // that is not there, or is a file, is refused, not found missing later.
    if (c.drive_c != nullptr) {
        const std::string directory = c.drive_c;
        if (directory.empty())
            throw ConfigError("drive C: wants a directory (or drive_c NULL for no drive C:)");
        // With an error_code a failed query counts as "not a directory". The throwing overload
        // would raise a filesystem_error, which is no invalid_argument and so would miss the
        // handlers that the callers have for a bad setting.
        std::error_code ec;
        if (!std::filesystem::is_directory(directory, ec))
            throw ConfigError("drive C: " + directory + " is not a directory");
        config.drives.push_back({'C', directory, ""});
    }
    config.clock = c.host_clock ? machine::ClockMode::host_time : machine::ClockMode::virtual_time;
    return config;
}

// Members are built in the order session.hpp declares them: the library needs the machine and the
// caller needs the library, so that order must stay. A ConfigError thrown on the way leaves no
// session behind.
Session::Session(const qbcall_config& config)
    : machine(machine_config(config)), library(machine, routines::registry()), caller(library) {
    // Keys from the script only; a routine waiting for more ends with an
    // error instead of waiting for ever.
    auto keys =
        config.keys != nullptr ? host::parse_key_script(config.keys) : std::vector<machine::Keystroke>{};
    machine.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(std::move(keys)));
}

// Returning the status lets a caller record the message and leave in one statement, as in return
// s->fail(...).
int Session::fail(int status, std::string message) {
    last_error = std::move(message);
    return status;
}

}  // namespace qbcall::api

namespace {

// Runs body, turning whatever it throws into a status code and a message.
template <class Body>
int guarded(Session* s, Body&& body) {
    // The handlers are tried from the top. ConfigError and bad_alloc derive from std::exception,
    // so they must stand above its handler or they would lose their own status codes.
    try {
        return body();
    } catch (const qbcall::api::ConfigError& e) {
        return s->fail(QBCALL_ERROR_CONFIG, e.what());
    } catch (const qbcall::host::CallError& e) {
        return s->fail(QBCALL_ERROR_ROUTINE, e.what());
    } catch (const qbcall::host::BasicError& e) {
        return s->fail(QBCALL_ERROR_NO_SPACE, e.what());
    } catch (const std::bad_alloc&) {
        return s->fail(QBCALL_ERROR_INTERNAL, "out of memory");
    } catch (const std::exception& e) {
        return s->fail(QBCALL_ERROR_ROUTINE, e.what());
    } catch (...) {
        return s->fail(QBCALL_ERROR_INTERNAL, "unknown failure");
    }
}

// Taking a const Session gives the reading functions a const Memory, though a Use hands out a
// mutable session. Code that writes goes to machine.memory() directly.
const qbcall::machine::Memory& memory_of(const Session* s) {
    return s->machine.memory();
}

}  // namespace

extern "C" {

// Sets every field, so the struct may come straight from the stack. There is no status to return,
// hence a null pointer is passed over in silence.
void qbcall_config_init(qbcall_config* config) {
    if (config == nullptr) return;
    config->display = QBCALL_DISPLAY_COLOUR;
    config->columns = 80;
    config->drive_c = nullptr;
    config->host_clock = 0;
    config->keys = nullptr;
}

// Runs the steps that can refuse a configuration, in the order the Session constructor runs them,
// but builds no machine. A null config means the defaults and passes.
int qbcall_config_check(const qbcall_config* config, char* message, size_t size) {
    if (message == nullptr && size != 0) return QBCALL_ERROR_NULL;
    std::string reason;
    if (config != nullptr) {
        try {
            qbcall::api::machine_config(*config);
            if (config->keys != nullptr) qbcall::host::parse_key_script(config->keys);
        } catch (const std::invalid_argument& e) {  // ConfigError, or a bad key script
            reason = e.what();
        } catch (const std::bad_alloc&) {
            return QBCALL_ERROR_INTERNAL;
        }
    }
    if (size != 0) {
        // A reason that is too long is cut without changing the status: 40 characters into a size
        // of 8 leaves 7 and the 0 at index 7. On success the buffer receives just the 0.
        const std::size_t copied = std::min(reason.size(), size - 1);
        std::memcpy(message, reason.data(), copied);
        message[copied] = '\0';
    }
    // An empty reason stands for success, so a new check must throw with a text or its failure
    // would be reported as QBCALL_OK.
    return reason.empty() ? QBCALL_OK : QBCALL_ERROR_CONFIG;
}

// The output is set to null before anything can fail, and qbcall_session_free accepts that null.
// The session is fully built before add takes the table's lock, so a slow start holds up no other
// session. After a failure no session exists to keep the message.
int qbcall_session_new(const qbcall_config* config, qbcall_session** session) {
    if (session == nullptr) return QBCALL_ERROR_NULL;
    *session = nullptr;
    qbcall_config defaults;
    qbcall_config_init(&defaults);
    try {
        *session = qbcall::api::Sessions::table().add(
            std::make_shared<Session>(config != nullptr ? *config : defaults));
        return QBCALL_OK;
    } catch (const std::invalid_argument&) {  // ConfigError, or a bad key script
        return QBCALL_ERROR_CONFIG;
    } catch (...) {
        return QBCALL_ERROR_INTERNAL;
    }
}

// No Use is taken, so a running call can neither delay this nor make it fail.
void qbcall_session_free(qbcall_session* session) {
    if (session == nullptr) return;
    // Dropped here, outside the table's lock; a call still running keeps it.
    qbcall::api::Sessions::table().remove(session);
}

// The texts are literals: they need no session, are not to be freed and stay valid for the whole
// program.
const char* qbcall_status_text(int status) {
    switch (status) {
    case QBCALL_OK:
        return "no error";
    case QBCALL_ERROR_NULL:
        return "a pointer argument was null";
    case QBCALL_ERROR_UNKNOWN_ROUTINE:
        return "no routine of that name";
    case QBCALL_ERROR_ARGUMENT_COUNT:
        return "not the routine's number of arguments";
    case QBCALL_ERROR_CONFIG:
        return "a setting cannot be used";
    case QBCALL_ERROR_NO_SPACE:
        return "the data segment has no room left";
    case QBCALL_ERROR_RANGE:
        return "a row, column or size is out of range";
    case QBCALL_ERROR_ROUTINE:
        return "the routine could not finish";
    case QBCALL_ERROR_INTERNAL:
        return "internal failure";
    case QBCALL_ERROR_BUSY:
        return "another thread's call is running on the session";
    case QBCALL_ERROR_SESSION:
        return "not a live session";
    default:
        return "unknown status";
    }
}

// Never returns null: the result is a literal or the session's text. It enters the session like
// any other call, so during another thread's call it gives the text for QBCALL_ERROR_BUSY.
const char* qbcall_last_error(const qbcall_session* session) {
    if (session == nullptr) return "no session";
    const Use s(session);
    if (s.status() != QBCALL_OK) return qbcall_status_text(s.status());
    // The session's own text: the table keeps the session, so it outlives this use.
    return s->last_error.c_str();
}

int qbcall_data_segment(const qbcall_session* session, uint16_t* segment) {
    // The handle is judged before the other arguments, here and in the functions below, so a stale
    // handle with a null pointer gives QBCALL_ERROR_SESSION. The Use holds the session until the
    // function returns.
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (segment == nullptr) return QBCALL_ERROR_NULL;
    *segment = s->caller.segment();
    return QBCALL_OK;
}

int qbcall_new_integer(qbcall_session* session, int16_t value, uint16_t* offset) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (offset == nullptr) return QBCALL_ERROR_NULL;
    // &*s turns the Use into the plain Session pointer that guarded takes. If making the variable
    // throws, *offset keeps its old value.
    return guarded(&*s, [&] {
        *offset = s->caller.integer_variable(value).offset();
        return QBCALL_OK;
    });
}

int qbcall_new_string(qbcall_session* session, const char* text, size_t length, uint16_t* descriptor) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    // A null text is accepted with length 0 and makes an empty string. The length alone decides
    // where the text ends, so it may contain 0 bytes and needs no terminator.
    if (descriptor == nullptr || (text == nullptr && length != 0)) return QBCALL_ERROR_NULL;
    if (length > 0x7FFF) return s->fail(QBCALL_ERROR_RANGE, "a BASIC string holds at most 32767 characters");
    return guarded(&*s, [&] {
        *descriptor =
            s->caller.string_variable(std::string_view(text == nullptr ? "" : text, length)).descriptor();
        return QBCALL_OK;
    });
}

// The offset is not checked against the variables made so far: whatever word lies there is read as
// signed, so 0xFFFF comes back as -1.
int qbcall_get_integer(const qbcall_session* session, uint16_t offset, int16_t* value) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (value == nullptr) return QBCALL_ERROR_NULL;
    *value = static_cast<int16_t>(memory_of(&*s).read16(s->caller.segment(), offset));
    return QBCALL_OK;
}

int qbcall_set_integer(qbcall_session* session, uint16_t offset, int16_t value) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    s->machine.memory().write16(s->caller.segment(), offset, static_cast<std::uint16_t>(value));
    return QBCALL_OK;
}

// A descriptor is two words, the length and then the offset of the text. Both are read from the
// model's memory, so a routine may have changed them since the string was made.
int qbcall_get_string(const qbcall_session* session, uint16_t descriptor, char* buffer, size_t size,
                      size_t* length) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (buffer == nullptr && size != 0) return QBCALL_ERROR_NULL;
    const auto& mem = memory_of(&*s);
    const auto segment = s->caller.segment();
    const std::uint16_t n = mem.read16(segment, descriptor);
    // The sum is cut to 16 bits to stay in the segment: a descriptor at 0xFFFF has its second word
    // at 0x0001.
    const std::uint16_t text = mem.read16(segment, static_cast<std::uint16_t>(descriptor + 2));
    if (length != nullptr) *length = n;
    // Asks for the length only. It must leave here, since size - 1 would wrap to a huge count
    // below.
    if (size == 0) return QBCALL_OK;
    const std::size_t copied = std::min<std::size_t>(n, size - 1);
    // Copied byte by byte because the text may run over the segment's end: 4 characters from
    // 0xFFFE lie at 0xFFFE, 0xFFFF, 0 and 1.
    for (std::size_t i = 0; i < copied; ++i)
        buffer[i] = static_cast<char>(mem.read8(segment, static_cast<std::uint16_t>(text + i)));
    buffer[copied] = '\0';
    return QBCALL_OK;
}

int qbcall_argument_count(const char* name) {
    if (name == nullptr) return -1;
    const auto* r = qbcall::routines::registry().find(name);
    // -1 keeps an unknown name apart from a routine that takes 0 arguments.
    return r == nullptr ? -1 : r->arg_count;
}

int qbcall_call(qbcall_session* session, const char* name, const uint16_t* offsets, size_t count) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (name == nullptr || (offsets == nullptr && count != 0)) return QBCALL_ERROR_NULL;
    const auto* routine = qbcall::routines::registry().find(name);
    if (routine == nullptr)
        return s->fail(QBCALL_ERROR_UNKNOWN_ROUTINE, std::string("no routine named ") + name);
    // The count is checked in Session::call, which the exported functions use too.
    return s->call(*routine, offsets, count);
}

int qbcall_screen_size(const qbcall_session* session, int* rows, int* columns) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (rows == nullptr || columns == nullptr) return QBCALL_ERROR_NULL;
    const auto view = s->screen();
    *rows = view.rows;
    *columns = view.columns;
    return QBCALL_OK;
}

int qbcall_screen_cell(const qbcall_session* session, int row, int column, uint8_t* character,
                       uint8_t* attribute) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (character == nullptr || attribute == nullptr) return QBCALL_ERROR_NULL;
    const auto view = s->screen();
    // Must come before offset_of, which checks nothing: row 0 would give a wrapped offset, not an
    // error.
    if (row < 1 || row > view.rows || column < 1 || column > view.columns) return QBCALL_ERROR_RANGE;
    // With start 0 and 80 columns, row 2, column 3 is (80 + 2) * 2 = 164: the character is there
    // and its attribute at 165.
    const auto at = view.offset_of(row, column);
    *character = memory_of(&*s).read8(view.segment, at);
    *attribute = memory_of(&*s).read8(view.segment, static_cast<std::uint16_t>(at + 1));
    return QBCALL_OK;
}

// At 80 columns the text is 25 * 81 = 2025 characters, so the buffer needs 2026. Cell bytes are
// copied unchanged, 0 included, so go by *length rather than by strlen.
int qbcall_screen_text(const qbcall_session* session, char* buffer, size_t size, size_t* length) {
    const Use s(session);
    if (s.status() != QBCALL_OK) return s.status();
    if (buffer == nullptr && size != 0) return QBCALL_ERROR_NULL;
    const auto view = s->screen();
    std::string text;
    for (int row = 1; row <= view.rows; ++row) {
        for (int column = 1; column <= view.columns; ++column)
            text += static_cast<char>(memory_of(&*s).read8(view.segment, view.offset_of(row, column)));
        text += '\n';
    }
    if (length != nullptr) *length = text.size();
    if (size == 0) return QBCALL_OK;
    const std::size_t copied = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    // A cut text is still ended by a 0 but reported as QBCALL_ERROR_RANGE, whereas
    // qbcall_get_string returns QBCALL_OK for a cut string.
    return copied == text.size() ? QBCALL_OK : QBCALL_ERROR_RANGE;
}

}  // extern "C"

namespace qbcall::api {

// Does not enter the session itself: the caller must hold a Use for the whole run. Clearing the
// message first means that a successful call leaves none from an earlier failure.
int Session::call(const frame::RoutineInfo& routine, const std::uint16_t* offsets, std::size_t count) {
    last_error.clear();
    if (count != routine.arg_count)
        return fail(QBCALL_ERROR_ARGUMENT_COUNT,
                    std::string(routine.name) + " takes " + std::to_string(routine.arg_count) +
                        (routine.arg_count == 1 ? " argument, not " : " arguments, not ") +
                        std::to_string(count));
    std::vector<host::Arg> args;
    args.reserve(count);
    // With a count of 0 offsets is never read, so it may be null.
    for (std::size_t k = 0; k < count; ++k) args.push_back(host::Arg::at(offsets[k]));
    return guarded(this, [&] {
        caller.call(routine, args);
        return QBCALL_OK;
    });
}

// Worked out afresh at each request, so the view follows what routines have done to the screen
// since the last one.
ScreenView Session::screen() const {
    const auto params = screen::locate_screen(machine);
    const auto& mem = machine.memory();
    ScreenView view;
    view.segment = params.segment;
    view.columns = params.columns;
    view.rows = 25;
    // The displayed page starts where the BIOS data area says; the monochrome
    // adapter has one page.
    view.start = params.mono ? 0 : mem.read16(machine::bda::segment, machine::bda::page_start);
    return view;
}

}  // namespace qbcall::api
