// The scopes: where each name of a program lives.
//
// Module-level variables and the locals of STATIC procedures get fixed
// offsets in the data segment; the locals of other procedures get offsets in
// the procedure's frame; parameters are found through the frame's list of
// addresses. SHARED makes a module-level name visible in a procedure (DIM
// SHARED in all of them), CONST names a value, DEFtype gives names without
// a suffix their type, and AS gives one name its type. The scopes know
// nothing of code: the builder asks them where a name lives and makes the
// node that reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/lang/tokens.hpp"
#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// Where a scalar lives: its scope and its slot there.
struct Place {
    Scope scope = Scope::global;
    std::uint16_t slot = 0;
    Type type = Type::integer;
    Shape shape{};  // STRING * n, a record
};

// A value named by CONST.
struct Constant {
    Type type = Type::integer;
    double number = 0;
    std::string text;
};

class Scopes {
public:
    Scopes(Program& program, std::uint16_t data_start);

    // ---- types of names
    void set_default_type(char first, char last, Type t);
    std::array<Type, 26> default_types() const { return deftype_; }
    void restore_default_types(const std::array<Type, 26>& saved) { deftype_ = saved; }
    Type default_type(std::string_view name) const;
    // A name's type: its suffix, else an AS declaration in reach, else DEFtype.
    Type name_type(const Token& t) const;
    // DIM name AS type, STATIC name AS type, SHARED name AS type.
    void declare_as(std::string_view name, Type t, Shape shape = {});
    // The STRING * n length or record type an AS declaration in reach gave
    // the name of that type (plain when none did).
    Shape declared_shape(std::string_view name, Type t) const;
    std::optional<Type> module_declared_as(std::string_view name) const;

    // ---- constants
    const Constant* find_constant(const Token& t) const;
    bool define_constant(std::string_view name, Constant c);  // false when the name is taken

    // ---- procedures and DECLAREs
    Procedure* find_procedure(std::string_view name) const;
    void add_procedure(std::unique_ptr<Procedure> proc);
    const std::vector<Procedure::Param>* declaration(std::string_view name) const;
    void declare(std::string_view name, std::vector<Procedure::Param> params);
    const std::map<std::string, Procedure*, std::less<>>& procedures() const { return procs_; }
    const std::map<std::string, std::vector<Procedure::Param>, std::less<>>& declarations() const {
        return declared_;
    }

    // ---- the procedure being compiled (none at module level)
    void enter(Procedure* proc, bool is_static, Pos pos);
    void leave();
    Procedure* procedure() const { return proc_; }

    // ---- variables and arrays
    Place variable(std::string_view name, Type t, Pos pos);
    // A slot of the compiler's own (FOR limits and steps, SELECT values) in
    // the current scope. Released when its statement ends, it is handed out
    // again in the same scope if the scope allows it (see allow_reuse).
    Place hidden(Type t, Pos pos);
    void release_hidden(const Place& place);
    // A scope whose code can be entered while one of its loops is running
    // (GOSUB, error and event handlers) keeps every hidden slot to itself:
    // a loop in the handler must not take the running loop's limit.
    void allow_reuse(bool allowed);
    // SHARED name in the current procedure, DIM SHARED name at module level.
    void share(std::string_view name, Type t, bool array, bool everywhere);
    // STATIC name in the current procedure: a fixed offset of its own.
    void static_variable(std::string_view name, Type t, Pos pos);
    std::optional<ArrayRef> find_array(std::string_view name, Type t) const;
    ArrayRef declare_array(std::string_view name, Type t, Pos pos, bool shared, bool is_static = false);
    // The number of subscripts of a module-level array, once known.
    void set_array_dims(const ArrayRef& ref, std::size_t dims);
    std::optional<std::size_t> array_dims(const ArrayRef& ref) const;
    // Bytes of the program's own at a fixed offset among the module's
    // variables (a FIELD buffer).
    std::uint16_t reserve(std::uint16_t bytes, Pos pos);
    // Bytes of the arrays of fixed shape, laid out after the variables.
    void add_static_bytes(std::uint64_t bytes, Pos pos);
    std::uint16_t globals_end() const { return global_top_; }
    void check_fill(Pos pos) const;

private:
    struct Symbols {
        std::map<std::string, Place, std::less<>> slots;
        std::map<std::string, ArrayRef, std::less<>> arrays;
        std::map<std::string, Type, std::less<>> declared_as;  // names given a type with AS
        std::map<std::string, Shape, std::less<>> shapes;      // ... and their STRING * n or record
    };
    std::string key(std::string_view name, Type t) const;
    bool shared_in_reach(const std::string& k) const;
    std::uint16_t allocate(Type t, bool& global, Pos pos, const Shape& shape = {});
    Place global_variable(const std::string& k, Type t, Pos pos);

    Program* program_;
    std::uint16_t global_top_;
    std::uint64_t static_bytes_ = 0;
    std::array<Type, 26> deftype_{};
    Symbols globals_;
    Symbols locals_;
    std::set<std::string, std::less<>> shared_globals_;             // keys every procedure sees (DIM SHARED)
    std::set<std::string, std::less<>> shared_here_;                // SHARED in the current procedure
    std::map<std::string, Constant, std::less<>> constants_;        // module level: seen everywhere
    std::map<std::string, Constant, std::less<>> local_constants_;  // the current procedure's
    std::map<std::string, Procedure*, std::less<>> procs_;
    std::map<std::string, std::vector<Procedure::Param>, std::less<>> declared_;
    std::map<std::uint16_t, std::size_t> global_array_dims_;
    std::vector<Place> free_hidden_;  // released hidden slots of the current scope
    bool reuse_hidden_ = false;
    Procedure* proc_ = nullptr;
    bool proc_static_ = false;
};

}  // namespace qbcall::host::basic
