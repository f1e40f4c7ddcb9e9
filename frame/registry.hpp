// The registry of the library's 128 public routines: name, argument count,
// source module and folder, and the entry point once the routine is built.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qbcall::frame {

class CallContext;
using RoutineEntry = void (*)(CallContext&);

struct RoutineInfo {
    std::string_view name;
    std::uint8_t arg_count;
    std::string_view module;
    std::string_view folder;
    RoutineEntry entry = nullptr;  // null while the routine is not built yet

    bool built() const { return entry != nullptr; }
};

class Registry;

// Handed to each folder's binding function to attach its entry points.
class RoutineBinder {
public:
    explicit RoutineBinder(Registry& registry) : registry_(&registry) {}
    // Throws std::logic_error for a name the registry does not list or one bound twice.
    void bind(std::string_view name, RoutineEntry entry);

private:
    Registry* registry_;
};

class Registry {
public:
    // The library's routines, with every routine built so far bound.
    static const Registry& standard();

    const RoutineInfo* find(std::string_view name) const;
    std::span<const RoutineInfo> all() const { return routines_; }

private:
    friend class RoutineBinder;
    Registry();
    std::vector<RoutineInfo> routines_;
};

// One binding function per routine folder, defined in <folder>/routines.cpp.
void bind_screen_routines(RoutineBinder& binder);
void bind_window_routines(RoutineBinder& binder);
void bind_text_routines(RoutineBinder& binder);
void bind_files_routines(RoutineBinder& binder);
void bind_datetime_routines(RoutineBinder& binder);
void bind_bits_routines(RoutineBinder& binder);
void bind_devices_routines(RoutineBinder& binder);

}  // namespace qbcall::frame
