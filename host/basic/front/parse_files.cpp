// The statements on files: OPEN, CLOSE and the '#n,' that sends PRINT,
// WRITE, INPUT and LINE INPUT to a file.
#include <algorithm>
#include <array>

#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// file-number := ['#'] expression
NodePtr Parser::file_number() {
    accept_op("#");
    const Pos pos = peek().pos;
    return builder_.convert(expression(), Type::long_, pos);
}

// file-prefix := '#' expression ','     (or nothing: the screen or keyboard)
NodePtr Parser::file_prefix() {
    if (!at_op("#")) return nullptr;
    NodePtr n = file_number();
    expect_op(",");
    return n;
}

namespace {

struct ModeWord {
    std::string_view word;
    FileMode mode;
};
constexpr auto mode_words = std::to_array<ModeWord>({{"INPUT", FileMode::input},
                                                     {"OUTPUT", FileMode::output},
                                                     {"APPEND", FileMode::append},
                                                     {"RANDOM", FileMode::random},
                                                     {"BINARY", FileMode::binary}});

}  // namespace

// OPEN file FOR mode [ACCESS {READ | WRITE | READ WRITE}]
//      [SHARED | LOCK {READ | WRITE | READ WRITE}] AS [#]n [LEN = length]
// OPEN mode$, [#]n, file [, length]
void Parser::open_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    NodePtr first = builder_.convert(expression(), Type::string, pos);
    if (accept_op(",")) {
        NodePtr number = file_number();
        expect_op(",");
        NodePtr name = builder_.convert(expression(), Type::string, pos);
        NodePtr length = accept_op(",") ? builder_.convert(expression(), Type::long_, pos) : nullptr;
        builder_.open(std::move(name), std::move(first), FileMode::random, std::move(number), -1, 0,
                      std::move(length), pos);
        return;
    }
    FileMode mode = FileMode::random;
    int access = -1;
    std::uint8_t share = 0;
    if (accept_word("FOR")) {
        const Token m = next();
        const auto* row = std::find_if(mode_words.begin(), mode_words.end(),
                                       [&](const ModeWord& w) { return m.is_word(w.word); });
        if (row == mode_words.end()) syntax_error(m, "Expected: INPUT, OUTPUT, APPEND, RANDOM or BINARY");
        mode = row->mode;
    }
    // READ, WRITE or READ WRITE: DOS's access 0, 1 or 2.
    auto read_write = [&]() {
        if (accept_word("READ")) return accept_word("WRITE") ? 2 : 0;
        if (accept_word("WRITE")) return 1;
        syntax_error(peek(), "Expected: READ or WRITE");
    };
    if (accept_word("ACCESS")) access = read_write();
    if (accept_word("SHARED")) {
        share = 0x40;
    } else if (accept_word("LOCK")) {
        // Deny others what is locked: read 30h, write 20h, both 10h.
        constexpr std::array<std::uint8_t, 3> deny = {0x30, 0x20, 0x10};
        share = deny[static_cast<std::size_t>(read_write())];
    }
    expect_word("AS");
    NodePtr number = file_number();
    NodePtr length;
    if (accept_word("LEN")) {
        expect_op("=");
        length = builder_.convert(expression(), Type::long_, pos);
    }
    builder_.open(std::move(first), nullptr, mode, std::move(number), access, share, std::move(length), pos);
}

// GET|PUT [#]n [',' [record] [',' variable]]
// (without a variable the record is the file's FIELD buffer)
void Parser::record_statement(const Token& keyword) {
    NodePtr number = file_number();
    NodePtr record;
    LValuePtr target;
    if (accept_op(",")) {
        if (!at_op(",") && !at_statement_end())
            record = builder_.convert(expression(), Type::long_, keyword.pos);
        if (accept_op(",")) {
            records_ok_ = true;
            target = lvalue();
        }
    }
    builder_.record_io(keyword.text == "PUT", std::move(number), std::move(record), std::move(target),
                       keyword.pos);
}

// LOCK|UNLOCK [#]n [',' {record | [first] TO last}]
void Parser::lock_statement(const Token& keyword) {
    const bool unlock = keyword.is_word("UNLOCK");
    NodePtr number = file_number();
    NodePtr first, last;
    if (accept_op(",")) {
        if (!at_word("TO")) first = builder_.convert(expression(), Type::long_, keyword.pos);
        if (accept_word("TO")) {
            last = builder_.convert(expression(), Type::long_, keyword.pos);
        } else if (!first) {
            syntax_error(peek(), "Expected: expression");
        } else {
            // One record: it is both ends.
            last = nullptr;
        }
    }
    builder_.lock(std::move(number), std::move(first), std::move(last), unlock, keyword.pos);
}

// SEEK [#]n ',' position
void Parser::seek_statement(const Token& keyword) {
    NodePtr number = file_number();
    expect_op(",");
    builder_.seek(std::move(number), builder_.convert(expression(), Type::long_, keyword.pos), keyword.pos);
}

// CLOSE [[#]n {',' [#]n}]
void Parser::close_statement(const Token& keyword) {
    std::vector<NodePtr> numbers;
    if (!at_statement_end()) {
        do numbers.push_back(file_number());
        while (accept_op(","));
    }
    builder_.close(std::move(numbers), keyword.pos);
}

// NAME old AS new
void Parser::name_statement(const Token& keyword) {
    NodePtr old_name = builder_.convert(expression(), Type::string, keyword.pos);
    expect_word("AS");
    builder_.name_file(std::move(old_name), builder_.convert(expression(), Type::string, keyword.pos),
                       keyword.pos);
}

}  // namespace qbcall::host::basic
