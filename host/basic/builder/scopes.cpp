/*
 * Decides the type and the storage of names while a program is compiled, keeping one symbol table
 * for the module and one for the current procedure. enter and leave swap the procedure's table in
 * and out, and most lookups try it first and reach the module's table when the name is shared. New
 * storage comes from allocate, which picks the frame or the data segment from proc_ and
 * proc_static_, so several methods change those two for the length of one call. Offsets only grow;
 * nothing but hidden slots is handed out twice.
 */
#include "host/basic/builder/scopes.hpp"

namespace qbcall::host::basic {

namespace {
// A procedure's frame of locals is at most this large.
constexpr std::uint32_t max_frame_bytes = 0x4000;
}  // namespace

// Module variables are laid out upwards from data_start. Until set_default_type says otherwise, a
// name without suffix or AS is single precision.
Scopes::Scopes(Program& program, std::uint16_t data_start) : program_(&program), global_top_(data_start) {
    deftype_.fill(Type::single);
}

// The type's suffix is part of the key, so A% and A$ are separate variables. It is one character
// long, which global_variable relies on to get the name back; arrays add "()" in the shared sets
// only.
std::string Scopes::key(std::string_view name, Type t) const {
    std::string k(name);
    k += suffix_of(t);
    return k;
}

// ---- types of names ------------------------------------------------------------

void Scopes::set_default_type(char first, char last, Type t) {
    // Both ends are included: C to E sets entries 2, 3 and 4. The letters must be capitals, since
    // they index a table of 26 without a check.
    for (char c = first; c <= last; ++c) deftype_[static_cast<std::size_t>(c - 'A')] = t;
}

Type Scopes::default_type(std::string_view name) const {
    // An empty name takes the type of the letter A; a first character outside A to Z gives single.
    const char c = name.empty() ? 'A' : name[0];
    if (c < 'A' || c > 'Z') return Type::single;
    return deftype_[static_cast<std::size_t>(c - 'A')];
}

bool Scopes::shared_in_reach(const std::string& k) const {
    return shared_globals_.count(k) != 0 || shared_here_.count(k) != 0;
}

Type Scopes::name_type(const Token& t) const {
    switch (t.suffix) {
    case '%':
        return Type::integer;
    case '&':
        return Type::long_;
    case '!':
        return Type::single;
    case '#':
        return Type::double_;
    case '$':
        return Type::string;
    default:
        break;
    }
    // Inside a procedure its own AS declaration wins over the module's.
    if (proc_ != nullptr) {
        if (auto d = locals_.declared_as.find(t.text); d != locals_.declared_as.end()) return d->second;
    }
    if (auto d = globals_.declared_as.find(t.text); d != globals_.declared_as.end()) {
        // The module's AS declaration counts in a procedure only if the name is shared there, as a
        // scalar or as an array, hence the second test with "()". Otherwise the name falls back to
        // its first letter's type.
        const std::string k = key(t.text, d->second);
        if (proc_ == nullptr || shared_in_reach(k) || shared_in_reach(k + "()")) return d->second;
    }
    return default_type(t.text);
}

// Writes to the table of the current scope, and a second declaration of the same name replaces the
// first.
void Scopes::declare_as(std::string_view name, Type t, Shape shape) {
    Symbols& s = proc_ != nullptr ? locals_ : globals_;
    s.declared_as[std::string(name)] = t;
    s.shapes[std::string(name)] = shape;
}

Shape Scopes::declared_shape(std::string_view name, Type t) const {
    auto in = [&](const Symbols& s) -> std::optional<Shape> {
        // The type has to match as well as the name: a length given to N as a string must not
        // reach N%.
        auto d = s.declared_as.find(name);
        if (d == s.declared_as.end() || d->second != t) return std::nullopt;
        auto sh = s.shapes.find(name);
        return sh == s.shapes.end() ? Shape{} : sh->second;
    };
    if (proc_ != nullptr)
        if (auto s = in(locals_)) return *s;
    if (auto s = in(globals_)) return *s;
    return {};
}

std::optional<Type> Scopes::module_declared_as(std::string_view name) const {
    if (auto d = globals_.declared_as.find(name); d != globals_.declared_as.end()) return d->second;
    return std::nullopt;
}

// ---- constants --------------------------------------------------------------------

const Constant* Scopes::find_constant(const Token& t) const {
    // A procedure's constant hides the module's. A suffix on the name must agree with the
    // constant's type, so an integer constant N is found as N or N% but not as N&.
    const Constant* found = nullptr;
    if (auto c = local_constants_.find(t.text); c != local_constants_.end())
        found = &c->second;
    else if (auto g = constants_.find(t.text); g != constants_.end())
        found = &g->second;
    if (found == nullptr || (t.suffix != 0 && t.suffix != suffix_of(found->type))) return nullptr;
    return found;
}

// A CONST at module level is seen everywhere; one in a procedure only there,
// so two procedures may each have their own of one name.
bool Scopes::define_constant(std::string_view name, Constant c) {
    // Both tables are checked, so a procedure cannot redefine a module constant that already
    // exists.
    if (constants_.count(name) != 0 || local_constants_.count(name) != 0) return false;
    (proc_ != nullptr ? local_constants_ : constants_).emplace(std::string(name), std::move(c));
    return true;
}

// ---- procedures -----------------------------------------------------------------

Procedure* Scopes::find_procedure(std::string_view name) const {
    auto p = procs_.find(name);
    return p == procs_.end() ? nullptr : p->second;
}

void Scopes::add_procedure(std::unique_ptr<Procedure> proc) {
    // The map keeps a bare pointer while the program takes ownership, so the entry must be made
    // before proc is moved away. A repeated name makes the map point to the newer procedure.
    procs_[proc->name] = proc.get();
    program_->procedures.push_back(std::move(proc));
}

const std::vector<Procedure::Param>* Scopes::declaration(std::string_view name) const {
    auto d = declared_.find(name);
    return d == declared_.end() ? nullptr : &d->second;
}

void Scopes::declare(std::string_view name, std::vector<Procedure::Param> params) {
    declared_[std::string(name)] = std::move(params);
}

void Scopes::enter(Procedure* proc, bool is_static, Pos pos) {
    free_hidden_.clear();
    local_constants_.clear();
    // proc_ and proc_static_ must be set before the function result is allocated below, because
    // allocate reads both to choose between frame and data segment.
    proc_ = proc;
    proc_static_ = is_static;
    locals_ = Symbols{};
    shared_here_.clear();
    for (const auto& p : proc->params) {
        // Parameters typed by suffix or default need no entry; name_type works out their type from
        // the name itself.
        if (!p.typed_by_as) continue;
        locals_.declared_as[p.name] = p.type;
        locals_.shapes[p.name] = p.shape;
    }
    // The result has a slot of its own, which variable returns when the body uses the function's
    // name. In a STATIC function the slot lies in the data segment, as result_static records.
    if (proc->is_function) {
        bool global = false;
        proc->result_offset = allocate(proc->result_type, global, pos);
        proc->result_static = global;
    }
}

void Scopes::leave() {
    free_hidden_.clear();
    local_constants_.clear();
    proc_ = nullptr;
    proc_static_ = false;
    locals_ = Symbols{};
    shared_here_.clear();
}

// ---- storage ------------------------------------------------------------------------

std::uint16_t Scopes::allocate(Type t, bool& global, Pos pos, const Shape& shape) {
    const std::uint16_t size = storage_size(t, shape);
    if (proc_ != nullptr && !proc_static_) {
        global = false;
        const std::uint16_t at = proc_->frame_size;
        // The sum is widened to 32 bits so it cannot wrap. The limit itself is allowed: 4 bytes at
        // offset 16380 end at 16384 and fit, while 2 more are refused.
        if (std::uint32_t{at} + size > max_frame_bytes) throw SyntaxError(pos, "Out of memory");
        proc_->frame_size = static_cast<std::uint16_t>(at + size);
        // Strings of variable length are listed by frame offset for the procedure; those with a
        // fixed length are left out.
        if (t == Type::string && shape.length == 0) proc_->local_strings.push_back(at);
        return at;
    }
    global = true;
    const std::uint16_t at = global_top_;
    // static_bytes_ is counted too, as the fixed arrays share the segment with the variables.
    if (std::uint32_t{at} + size + static_bytes_ > host::DataSegment::program_data_limit())
        throw SyntaxError(pos, "Out of memory");
    global_top_ = static_cast<std::uint16_t>(at + size);
    return at;
}

Place Scopes::hidden(Type t, Pos pos) {
    // The first released slot of the same type is taken and removed from the list, so two
    // statements running at once never hold the same one.
    for (auto it = free_hidden_.begin(); it != free_hidden_.end(); ++it) {
        if (it->type != t) continue;
        const Place p = *it;
        free_hidden_.erase(it);
        return p;
    }
    bool global = false;
    const std::uint16_t at = allocate(t, global, pos);
    return Place{global ? Scope::global : Scope::local, at, t};
}

void Scopes::release_hidden(const Place& place) {
    // Without reuse the slot is simply not listed, and so stays with its first user.
    if (reuse_hidden_) free_hidden_.push_back(place);
}

void Scopes::allow_reuse(bool allowed) {
    reuse_hidden_ = allowed;
    if (!allowed) free_hidden_.clear();
}

Place Scopes::global_variable(const std::string& k, Type t, Pos pos) {
    auto s = globals_.slots.find(k);
    if (s == globals_.slots.end()) {
        // Clearing proc_ makes allocate use the data segment even when a procedure is the first to
        // mention the variable. It is put back straight after.
        Procedure* saved = proc_;
        proc_ = nullptr;
        bool global = true;
        Shape shape;
        // Dropping the last character turns the key into the name: "A$" becomes "A".
        if (auto d = globals_.declared_as.find(k.substr(0, k.size() - 1));
            d != globals_.declared_as.end() && d->second == t)
            shape = globals_.shapes[d->first];
        const std::uint16_t at = allocate(t, global, pos, shape);
        proc_ = saved;
        s = globals_.slots.emplace(k, Place{Scope::global, at, t, shape}).first;
    }
    return s->second;
}

Place Scopes::variable(std::string_view name, Type t, Pos pos) {
    const std::string k = key(name, t);
    if (proc_ == nullptr) return global_variable(k, t, pos);
    // The order of these lookups matters: the function's own name means its result, then come
    // parameters, then locals, then shared names. Only a name found in none of them gets new local
    // storage.
    if (proc_->is_function && name == proc_->name && t == proc_->result_type)
        return Place{proc_->result_static ? Scope::global : Scope::local, proc_->result_offset, t};
    for (std::size_t i = 0; i < proc_->params.size(); ++i) {
        const auto& p = proc_->params[i];
        // For a parameter the slot is its position in the list, not an offset.
        if (!p.is_array && p.name == name && p.type == t)
            return Place{Scope::param, static_cast<std::uint16_t>(i), t, p.shape};
    }
    if (auto s = locals_.slots.find(k); s != locals_.slots.end()) return s->second;
    // A DEF FN body sees module variables without any SHARED.
    if (shared_in_reach(k) || proc_->is_def_fn) return global_variable(k, t, pos);
    bool global = false;
    const Shape shape = declared_shape(name, t);
    const std::uint16_t at = allocate(t, global, pos, shape);
    const Place place{global ? Scope::global : Scope::local, at, t, shape};
    locals_.slots.emplace(k, place);
    return place;
}

std::uint16_t Scopes::reserve(std::uint16_t bytes, Pos pos) {
    Procedure* saved = proc_;
    proc_ = nullptr;
    bool global = true;
    // The block is requested as a fixed-length string of that many bytes, so the usual limit check
    // applies.
    const std::uint16_t at = allocate(Type::string, global, pos, Shape{bytes, nullptr});
    proc_ = saved;
    return at;
}

void Scopes::share(std::string_view name, Type t, bool array, bool everywhere) {
    // Sharing the array A() does not share the scalar A, because their keys differ.
    std::string k = key(name, t) + (array ? "()" : "");
    (everywhere ? shared_globals_ : shared_here_).insert(std::move(k));
}

void Scopes::static_variable(std::string_view name, Type t, Pos pos) {
    const bool saved = proc_static_;
    // Setting proc_static_ for one call forces a data segment offset, while the entry goes into
    // locals_, so the name stays private to the procedure.
    proc_static_ = true;
    bool global = true;
    const Shape shape = declared_shape(name, t);
    const std::uint16_t at = allocate(t, global, pos, shape);
    proc_static_ = saved;
    locals_.slots[key(name, t)] = Place{Scope::global, at, t, shape};
}

std::optional<ArrayRef> Scopes::find_array(std::string_view name, Type t) const {
    const std::string k = key(name, t);
    if (proc_ != nullptr) {
        for (std::size_t i = 0; i < proc_->params.size(); ++i) {
            const auto& p = proc_->params[i];
            if (p.is_array && p.name == name && p.type == t)
                return ArrayRef{Scope::param, static_cast<std::uint16_t>(i), t, p.shape};
        }
        if (auto a = locals_.arrays.find(k); a != locals_.arrays.end()) return a->second;
        if (!shared_in_reach(k + "()") && !proc_->is_def_fn) return std::nullopt;
    }
    if (auto a = globals_.arrays.find(k); a != globals_.arrays.end()) return a->second;
    return std::nullopt;
}

ArrayRef Scopes::declare_array(std::string_view name, Type t, Pos pos, bool shared, bool is_static) {
    const std::string k = key(name, t);
    // Within a procedure an array found elsewhere may be hidden by a new one. It is a clash only
    // if the procedure already declared it or the new one is shared; at module level any match is.
    if (find_array(name, t) && (proc_ == nullptr || locals_.arrays.count(k) != 0 || shared))
        throw SyntaxError(pos, "Array already dimensioned");
    ArrayRef ref{Scope::global, 0, t, declared_shape(name, t)};
    if (proc_ != nullptr && !proc_static_ && !is_static && !shared) {
        ref.scope = Scope::local;
        ref.index = static_cast<std::uint16_t>(proc_->local_arrays++);
        locals_.arrays[k] = ref;
    } else {
        // A STATIC array takes a module-wide index but is entered in locals_, so other procedures
        // cannot find it by name.
        ref.index = static_cast<std::uint16_t>(program_->global_arrays++);
        if (proc_ != nullptr && !shared)
            locals_.arrays[k] = ref;
        else
            globals_.arrays[k] = ref;
    }
    return ref;
}

void Scopes::set_array_dims(const ArrayRef& ref, std::size_t dims) {
    // Local arrays are ignored, since their indexes restart in each procedure and would collide
    // with global ones.
    if (ref.scope == Scope::global) global_array_dims_[ref.index] = dims;
}

std::optional<std::size_t> Scopes::array_dims(const ArrayRef& ref) const {
    if (ref.scope != Scope::global) return std::nullopt;
    auto d = global_array_dims_.find(ref.index);
    if (d == global_array_dims_.end()) return std::nullopt;
    return d->second;
}

void Scopes::add_static_bytes(std::uint64_t bytes, Pos pos) {
    // The total is kept in 64 bits and checked after each addition, so an oversized array is
    // reported at its own position.
    static_bytes_ += bytes;
    check_fill(pos);
}

void Scopes::check_fill(Pos pos) const {
    // The variables and static arrays must leave the stack and a little string
    // space in the segment.
    if (global_top_ + static_bytes_ > host::DataSegment::program_data_limit())
        throw SyntaxError(pos, "Out of memory");
}

}  // namespace qbcall::host::basic
