// Parser and compiler: tokens to the compiled program in one pass per
// statement. The parser (parser.cpp) reads statements and expressions and
// hands them to the compiler's building steps (compiler.cpp), which resolve
// names to slots, type and convert expressions, and lay control structures
// out as jumps. A prescan first collects SUB and FUNCTION headers and
// DECLAREs, so a procedure can be called before its definition.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/registry.hpp"
#include "host/basic/lexer.hpp"
#include "host/basic/nodes.hpp"

namespace qbcall::host::basic {

// Keywords, which cannot name variables or labels.
bool is_reserved_word(std::string_view word);

class Compiler {
public:
    Compiler(std::vector<Token> tokens, const frame::Registry& registry, Program& program);
    void compile();

private:
    // ---- tokens (parser.cpp)
    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool at_op(std::string_view op) const;
    bool at_word(std::string_view word) const;
    bool accept_op(std::string_view op);
    bool accept_word(std::string_view word);
    void expect_op(std::string_view op);
    void expect_word(std::string_view word);
    bool at_statement_end() const;
    [[noreturn]] void syntax_error(const Token& at, const std::string& message = "Syntax error") const;

    // ---- statements (parser.cpp)
    void prescan();
    void statement_line();
    void statements_until_end_of_line(bool in_single_if);
    void statement(bool in_single_if);
    void assignment_or_call(bool let);
    void print_statement();
    void if_statement();
    void select_statement();
    void for_statement();
    void next_statement();
    void do_statement();
    void loop_statement();
    void while_statement();
    void exit_statement();
    void dim_statement(bool shared_keyword_allowed);
    void const_statement();
    void deftype_statement(Type t);
    void declare_statement();
    void sub_statement(bool is_function);
    void end_statement();
    void call_statement(const Token& name_token, bool parenthesised);
    void shared_statement();
    void static_statement();
    void input_statement(bool line);
    void action(int id, int min_args, int max_args, bool parens = false);
    std::string label_name(const Token& t) const;
    std::vector<Procedure::Param> param_list();
    std::optional<Type> as_type();

    // ---- expressions (parser.cpp)
    NodePtr expression();
    NodePtr binary_level(int level);
    NodePtr unary_level();
    NodePtr power_level();
    NodePtr primary();
    NodePtr name_expression(const Token& t);
    std::vector<NodePtr> argument_list();
    // The arguments of a CALL or a FUNCTION call, as parsed: an expression
    // each, or an array passed whole as name() (then the value is null).
    struct ProcedureArguments {
        std::vector<NodePtr> values;
        std::vector<bool> arrays;
        std::vector<ArrayRef> refs;
    };
    void procedure_argument(ProcedureArguments& args);

    // ---- building (compiler.cpp)
    Type default_type(const std::string& name) const;
    Type name_type(const Token& t) const;
    std::string key(const std::string& name, Type t) const { return name + suffix_of(t); }
    LValuePtr variable(const Token& t, bool create = true);
    LValuePtr variable_of(const std::string& name, Type t, Pos pos);
    LValuePtr hidden(Type t);
    std::optional<ArrayRef> find_array(const std::string& name, Type t) const;
    ArrayRef declare_array(const std::string& name, Type t, Pos pos, bool shared, int dims);
    LValuePtr element(const Token& t, std::vector<NodePtr> indices);
    NodePtr convert(NodePtr n, Type to, Pos pos);
    NodePtr to_whole(NodePtr n, Pos pos);   // INTEGER or LONG as it fits
    NodePtr condition(NodePtr n, Pos pos);  // whole, nonzero is true
    NodePtr binary(Op op, NodePtr a, NodePtr b, Pos pos);
    NodePtr unary(Op op, NodePtr a, Pos pos);
    NodePtr builtin(const Token& t, std::vector<NodePtr>& args, bool& found);
    std::uint16_t allocate_slot(Type t, bool& global);
    Argument make_argument(NodePtr value, std::optional<Type> wanted, Pos pos);
    std::vector<Argument> call_arguments(const Procedure* proc, const frame::RoutineInfo* routine,
                                         std::vector<NodePtr> values, const std::vector<bool>& arrays,
                                         const std::vector<ArrayRef>& refs, Pos pos);
    void emit_assign(LValuePtr target, NodePtr value, Pos pos);
    void emit_call(const std::string& name, const Token& at, std::vector<NodePtr> values,
                   std::vector<bool> arrays, std::vector<ArrayRef> refs);

    template <class S>
    S* emit(Pos pos) {
        auto s = std::make_unique<S>();
        s->pos = pos;
        S* raw = s.get();
        program_->code.push_back(std::move(s));
        return raw;
    }
    std::size_t here() const { return program_->code.size(); }
    void place_label(const std::string& name, Pos pos);
    void resolve_labels();
    NodePtr fold(NodePtr n);
    Runtime& fold_runtime();
    struct Folder;
    std::shared_ptr<Folder> folder_;
    LValuePtr make_var(Type t, Scope s, std::uint16_t slot);
    std::string open_block_message() const;

    // ---- state
    std::vector<Token> tokens_;
    std::size_t i_ = 0;
    int nesting_ = 0;
    std::uint64_t static_bytes_ = 0;  // arrays of fixed shape, allocated after the variables
    struct Nesting {
        Compiler& compiler;
        explicit Nesting(Compiler& c);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    };
    const frame::Registry* registry_;
    Program* program_;
    host::DataSegmentLayout layout_{};
    std::uint16_t global_top_;
    int option_base_ = 0;
    std::array<Type, 26> deftype_{};

    struct Symbols {
        std::map<std::string, std::pair<Scope, std::uint16_t>> slots;
        std::map<std::string, ArrayRef> arrays;
        std::map<std::string, Type> declared_as;  // names DIMmed AS a type
    };
    struct Const {
        Type type;
        double number;
        std::string text;
    };
    Symbols globals_;
    std::set<std::string> shared_globals_;  // keys of module variables every procedure sees
    std::set<std::string> shared_here_;     // SHARED in the current procedure
    std::map<std::string, Const> consts_;
    Symbols locals_;
    Procedure* proc_ = nullptr;  // null at module level
    bool proc_static_ = false;
    std::size_t proc_skip_jump_ = 0;
    std::map<std::string, Procedure*> procs_;
    std::map<std::string, std::vector<Procedure::Param>> declared_;  // DECLAREd names

    struct Block {
        enum Kind { if_, for_, do_, while_, select_, proc } kind;
        Block(Kind k, Pos p, CondJump* test = nullptr) : kind(k), pos(p), pending(test) {}
        Pos pos;
        std::vector<std::size_t> exits;  // jumps to patch to the end
        CondJump* pending = nullptr;     // IF/SELECT: the test to patch to the next branch
        std::size_t start = 0;
        ForStep* for_entry = nullptr;
        LValue* for_var = nullptr;
        LValuePtr for_limit, for_step;
        LValuePtr selector;
        bool saw_else = false;
        bool first_case = true;
    };
    std::vector<Block> blocks_;
    std::map<std::string, std::size_t> labels_;
    struct PendingJump {
        Stmt* stmt;
        std::string label;
        Pos pos;
    };
    std::vector<PendingJump> pending_jumps_;
    struct PendingOn {
        OnJump* stmt;
        std::size_t slot;
        std::string label;
        Pos pos;
    };
    std::vector<PendingOn> pending_on_;
    std::vector<PendingOn> module_on_;
    std::map<std::uint16_t, std::size_t> static_dims_;  // global arrays: number of subscripts
    std::map<std::string, std::size_t> module_labels_;
    std::vector<PendingJump> module_jumps_;
    struct PendingCall {
        std::string name;
        Pos pos;
    };
    std::vector<PendingCall> pending_calls_;
};

}  // namespace qbcall::host::basic
