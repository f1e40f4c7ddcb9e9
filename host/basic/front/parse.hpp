// The parser: QuickBASIC's grammar, read from the token cursor and handed
// to the builder.
//
// The parser only reads: which statement, which parts, in which order. The
// scopes say where names live and the builder makes the typed nodes and the
// statement list. Every word is a row of the language table
// (lang/language.def): a statement names its parsing function, a command
// its argument forms (read by command()), a built-in function its argument
// forms and result; binary operators go by a precedence table.
//
// A prescan first reads the whole program for SUB and FUNCTION headers,
// DECLAREs and DEFtype ranges, so a procedure can be called before its text
// and a DECLARE of a library routine is checked before anything runs.
//
// The grammar in the comments: [x] optional, {x} repeated, a | b either,
// words in capitals are keywords, quoted characters are themselves.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/registry.hpp"
#include "host/basic/builder/build.hpp"
#include "host/basic/builder/scopes.hpp"
#include "host/basic/code/commands.hpp"
#include "host/basic/lang/tokens.hpp"
#include "host/basic/lang/words.hpp"

namespace qbcall::host::basic {

class Parser {
public:
    Parser(TokenCursor& tokens, const frame::Registry& registry, Program& program);
    void parse_program();

private:
    // ---- tokens
    Token peek(std::size_t ahead = 0) { return tokens_.peek(ahead); }
    Token next() { return tokens_.next(); }
    bool at_op(std::string_view op) { return peek().is_op(op); }
    bool at_word(std::string_view word) { return peek().is_word(word); }
    bool accept_op(std::string_view op);
    bool accept_word(std::string_view word);
    void expect_op(std::string_view op);
    void expect_word(std::string_view word);
    bool at_statement_end();
    [[noreturn]] static void syntax_error(const Token& at, const std::string& message = "Syntax error");

    // ---- the program (parse_program.cpp)
    void prescan();
    void prescan_procedure(bool is_function);
    void prescan_declare();
    void line();
    void statements_to_end_of_line(bool in_single_if);
    static std::string_view label_name(const Token& t);

    // ---- statements (parse_statements.cpp)
    using StatementParser = void (Parser::*)(const Token& keyword);
    static StatementParser statement_parser(std::string_view word);
    void statement(bool in_single_if);
    void print_statement(const Token& keyword);
    void lprint_statement(const Token& keyword);
    void print_items(Pos pos, NodePtr file);
    void print_using(Pos pos, NodePtr file);
    void write_statement(const Token& keyword);
    void let_statement(const Token& keyword);
    void if_statement(const Token& keyword);
    void else_statement(const Token& keyword);
    void select_statement(const Token& keyword);
    void case_statement(const Token& keyword);
    void for_statement(const Token& keyword);
    void next_statement(const Token& keyword);
    void do_statement(const Token& keyword);
    void loop_statement(const Token& keyword);
    void while_statement(const Token& keyword);
    void wend_statement(const Token& keyword);
    void exit_statement(const Token& keyword);
    void goto_statement(const Token& keyword);
    void return_statement(const Token& keyword);
    void on_statement(const Token& keyword);
    void end_statement(const Token& keyword);
    void stop_statement(const Token& keyword);
    void call_statement(const Token& keyword);
    void def_statement(const Token& keyword);
    void swap_statement(const Token& keyword);
    void def_fn_statement(const Token& keyword);
    void input_statement(const Token& keyword);
    void line_statement(const Token& keyword);
    [[noreturn]] void refused_statement(const Token& keyword);
    [[noreturn]] void graphics_statement(const Token& keyword);
    void view_statement(const Token& keyword);
    void get_put_statement(const Token& keyword);
    void mid_statement(const Token& keyword);
    void data_statement(const Token& keyword);
    void on_error_statement(const Token& keyword);
    void resume_statement(const Token& keyword);
    void error_statement(const Token& keyword);
    void read_statement(const Token& keyword);
    void restore_statement(const Token& keyword);
    void command_statement(const Token& keyword);
    void command(const CommandRule& rule);
    // files (parse_files.cpp)
    void open_statement(const Token& keyword);
    void close_statement(const Token& keyword);
    NodePtr file_number();
    NodePtr file_prefix();
    void record_statement(const Token& keyword);
    void seek_statement(const Token& keyword);
    void lock_statement(const Token& keyword);
    void name_statement(const Token& keyword);
    void width_statement(const Token& keyword);  // parse_printer.cpp
    // figures and pictures (parse_drawing.cpp)
    void circle_statement(const Token& keyword);
    void paint_statement(const Token& keyword);
    void picture_statement(const Token& keyword);
    PictureArray picture_array();
    // records (parse_records.cpp)
    void prescan_type();
    void type_statement(const Token& keyword);
    RecordType* find_record(std::string_view name) const;
    std::uint16_t fixed_length();
    LValuePtr record_fields(LValuePtr record, const Token& at, std::string_view path);
    LValuePtr dotted_variable(const Token& t);
    LValuePtr record_path(LValuePtr value);
    void field_statement(const Token& keyword);
    void justify_statement(const Token& keyword);
    void interrupt_call(const Token& name, bool parenthesised);
    // graphics (parse_graphics.cpp)
    NodePtr graphics_number();
    GraphicsPoint graphics_point();
    void pset_statement(const Token& keyword);
    void line_graphics_statement(const Token& keyword);
    void view_graphics_statement(const Token& keyword);
    void window_statement(const Token& keyword);
    void palette_statement(const Token& keyword);
    void corners(std::vector<NodePtr>& args, Pos pos);
    // RUN, CHAIN, COMMON (parse_programs.cpp)
    void run_statement(const Token& keyword);
    void chain_statement(const Token& keyword);
    void common_statement(const Token& keyword);
    // events (parse_events.cpp)
    void on_timer_statement(const Token& keyword);
    void timer_statement(const Token& keyword);
    // what a program reaches outside itself (parse_outside.cpp)
    void shell_statement(const Token& keyword);
    void com_statement(const Token& keyword);
    void trace_statement(const Token& keyword);
    void pen_statement(const Token& keyword);
    void strig_statement(const Token& keyword);
    void uevent_statement(const Token& keyword);
    void calls_statement(const Token& keyword);
    void ioctl_statement(const Token& keyword);
    void on_quiet_event(const Token& keyword, QuietEvent event);
    void key_statement(const Token& keyword);
    void on_key_statement(const Token& keyword);
    void on_play_statement(const Token& keyword);
    void play_statement(const Token& keyword);
    KeyTrap::State trap_state();
    void on_trap_statement(const Token& keyword, void (Builder::*make)(NodePtr, Builder::Label, Pos));
    void assignment_or_call(bool let);
    void call_arguments_and_emit(const Token& name, bool parenthesised);

    // ---- declarations (parse_declarations.cpp)
    void dim_statement(const Token& keyword);
    void dim_array(const Token& name, bool shared, bool redim);
    Type declared_type(const Token& name, Shape& shape);
    void erase_statement(const Token& keyword);
    bool is_static_array(const ArrayRef& ref) const;
    bool common_array(const ArrayRef& ref) const;
    void const_statement(const Token& keyword);
    void deftype_statement(const Token& keyword);
    void declare_statement(const Token& keyword);
    void sub_statement(const Token& keyword);
    void shared_statement(const Token& keyword);
    void static_statement(const Token& keyword);
    void option_statement(const Token& keyword);
    void letter_ranges(Type t);
    std::vector<Procedure::Param> param_list();
    // shape: where a STRING * n or a TYPE name may stand, what it gives.
    std::optional<Type> as_type(Shape* shape = nullptr);
    std::string open_block_message() const;

    // ---- expressions (parse_expressions.cpp)
    NodePtr expression();
    NodePtr binary_expression(int min_precedence);
    NodePtr prefix_expression(int min_precedence);
    NodePtr power_operand();
    NodePtr primary();
    NodePtr name_expression(const Token& t);
    NodePtr builtin_call(const Token& t, const BuiltinRule& rule);
    std::vector<NodePtr> argument_list();
    std::vector<CallArgument> call_argument_list(bool parenthesised);
    CallArgument call_argument();
    LValuePtr variable(const Token& t);
    LValuePtr element(const Token& t, std::vector<NodePtr> indices);
    LValuePtr lvalue(const char* wanted = "Expected: variable");

    // Each level of nesting costs host stack in the parser; no program needs
    // more than a few dozen.
    struct Nesting {
        Parser& parser;
        explicit Nesting(Parser& p);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    };

    // An open control structure and the jumps waiting for its end.
    struct Block {
        enum Kind { if_, for_, do_, while_, select_, proc, def_fn } kind;
        Pos pos;
        Builder::Targets exits;            // patched to the end
        std::size_t* pending = nullptr;    // the test's target: the next branch, or the end
        std::size_t start = 0;             // loops: the first statement of the body
        std::size_t* for_entry = nullptr;  // FOR: where the entry test goes when no pass is due
        ForStep* for_loop = nullptr;       // FOR: its entry, holding the variable, limit and step
        LValuePtr selector;                // SELECT CASE: the value tested
        bool saw_else = false;
        bool first_case = true;
        std::size_t* skip = nullptr;  // SUB, FUNCTION: the module's jump around the body
        std::vector<Place> hidden;    // the block's own slots, free again at its end
    };
    Block& open_block(Block::Kind kind, Pos pos);
    Block close_block();
    Block* innermost(Block::Kind kind);

    TokenCursor& tokens_;
    const frame::Registry* registry_;
    Program* program_;
    Scopes scopes_;
    Builder builder_;
    std::vector<Block> blocks_;
    // Scopes ("" the module, else the procedure's name) whose code can run
    // while one of their loops is open, so hidden slots are not reused there.
    std::set<std::string, std::less<>> reentered_scopes_;
    struct LibraryDeclare {
        Token name;
        std::size_t count;
    };
    std::vector<LibraryDeclare> library_declares_;  // DECLARE SUBs met by the prescan
    // The arrays a STATIC statement named without a shape (their index among
    // the module's arrays), which a DIM in the procedure then dimensions.
    std::set<std::uint16_t> static_arrays_declared_;
    int nesting_ = 0;
    int option_base_ = 0;
    // Set just before an expression() or lvalue() that may be a whole
    // record (an argument, an assignment's value, LEN, VARPTR, SWAP, GET,
    // PUT, LSET); each call takes it back.
    bool records_ok_ = false;
    bool prescanning_ = false;
    // The first parameter the prescan met that names a TYPE it has not
    // seen yet: an error, told once the prescan knows whether a block of
    // that name comes later.
    std::optional<Token> type_before_block_;
    std::string type_block_place(const RecordType& r, Pos use) const;
    // The program's TYPEs by name (they stay in program_->records in the
    // order defined).
    std::unordered_map<std::string, RecordType*, NameHash, std::equal_to<>> record_index_;
};

}  // namespace qbcall::host::basic
