/*
 * Interprets DOS command lines inside the modelled machine, from a single line to batch files and
 * interactive sessions. A line passes through run_line(), which bounds the nesting,
 * run_pipeline(), which splits it at the bars, and run_simple(), which takes out redirections and
 * then changes drive, runs an internal command or looks for a file. The input and output handles
 * travel down by value as Streams, so a redirection ends with its command. GOTO steers the running
 * batch file through batch_lines_ and batch_next_, and EXIT reports to the enclosing loops through
 * exited_.
 */
#include "machine/dos/command_shell.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <span>

#include "machine/bios_data_area.hpp"
#include "machine/dos/attributes.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/environment.hpp"
#include "machine/dos/kernel.hpp"
#include "machine/dos/names.hpp"
#include "machine/machine.hpp"

namespace qbcall::machine::dos {

namespace {

constexpr std::uint8_t open_read = 0x00;
constexpr std::uint8_t open_read_write = 0x02;
constexpr std::uint8_t end_of_text = 0x1A;  // Ctrl-Z
// run_line() refuses a line once this many are under way, so a batch file that calls itself gets a
// message before the host's stack runs out.
constexpr unsigned most_nesting = 8;        // COMMAND /C and batch files within each other
const char* const bad_command = "Bad command or file name\r\n";

std::string upper(std::string_view s) {
    std::string u(s);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Without the blanks in front; a line's own end goes too, the blanks
// before it stay (ECHO writes them).
std::string_view trim_front(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Commas and semicolons separate words just as blanks do, and a run of them counts as one
// separator: "A, B;;C" gives three words and no empty one.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == ';')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != ',' && s[i] != ';') ++i;
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

// Switches (/W, /P ...) apart from the other words.
struct Arguments {
    std::vector<std::string> names;
    std::string switches;  // the letters, upper case
};
// A switch may be joined to a name or to another switch: "*.TXT/W/P" gives the name *.TXT and the
// switches "WP". A slash at the end of a word adds nothing.
Arguments arguments(std::string_view s) {
    Arguments a;
    for (const auto& w : words(s)) {
        std::size_t i = 0;
        std::string name;
        while (i < w.size()) {
            if (w[i] == '/') {
                if (i + 1 < w.size())
                    a.switches += static_cast<char>(std::toupper(static_cast<unsigned char>(w[i + 1])));
                i += 2;
            } else {
                name += w[i++];
            }
        }
        if (!name.empty()) a.names.push_back(name);
    }
    return a;
}

bool has_wildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

std::string with_crlf(std::string_view s) {
    return std::string(s) + "\r\n";
}

const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string listing_date(DosStamp s) {
    char b[16];
    // The date word holds the day in bits 0-4, the month in bits 5-8 and the years since 1980
    // above them. 1689h is day 9, month 4, year 11, shown as 04-09-91.
    std::snprintf(b, sizeof b, "%02u-%02u-%02u", (s.date >> 5) & 0x0Fu, s.date & 0x1Fu,
                  ((s.date >> 9) + 1980u) % 100u);
    return b;
}
std::string listing_time(DosStamp s) {
    const unsigned h = s.time >> 11;
    const unsigned m = (s.time >> 5) & 0x3Fu;
    char b[16];
    // Hours 0 and 12 both show as 12 and differ in the letter alone. The word 6BC0h holds hour 13
    // and minute 30 and gives " 1:30p".
    std::snprintf(b, sizeof b, "%2u:%02u%c", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? 'a' : 'p');
    return b;
}

// The name and extension of NAME.EXT.
std::pair<std::string, std::string> split_name(const std::string& name) {
    // The dots of these two directory entries do not start an extension; split like other names,
    // they would lose their place in the name column.
    if (name == "." || name == "..") return {name, ""};
    const auto dot = name.find('.');
    if (dot == std::string::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The directory part of a name, with its separator: "C:\SUB\" of "C:\SUB\*.TXT".
std::string directory_part(const std::string& name) {
    // A colon ends the directory part too, so "A:*.TXT" gives "A:". The result can be put straight
    // in front of a name that a search returned.
    const auto cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

}  // namespace

CommandShell::CommandShell(Machine& machine, Hooks hooks)
    : machine_(machine), kernel_(machine.dos().kernel()), hooks_(std::move(hooks)) {}

// ---- streams ---------------------------------------------------------------

void CommandShell::out(Streams s, std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    kernel_.write(s.out, std::span<const std::uint8_t>(p, text.size()));
}

std::uint8_t CommandShell::read_key(Streams s) {
    // Any handle but 0 is read as a file. Its end, or a failed read, comes back as Ctrl-Z, so a
    // caller gets an answer instead of waiting for a key that cannot come.
    if (s.in != 0) {
        std::uint8_t b = 0;
        const auto got = kernel_.read(s.in, std::span<std::uint8_t>(&b, 1));
        return got && *got == 1 ? b : end_of_text;
    }
    Registers r;
    r.set_ah(0x00);  // wait for a key
    machine_.interrupt(0x16, r);
    return r.al();
}

std::optional<std::string> CommandShell::read_line(Streams s) {
    std::string line;
    if (s.in != 0) {
        for (;;) {
            std::uint8_t b = 0;
            const auto got = kernel_.read(s.in, std::span<std::uint8_t>(&b, 1));
            // A last line without a newline is still returned, and nullopt is kept for input with
            // nothing left. A blank line is an empty string, which callers must tell apart from
            // nullopt.
            if (!got || *got == 0 || b == end_of_text) {
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (b == '\n') return line;
            // Carriage returns are dropped wherever they stand, so files with CR LF and with LF
            // alone read the same.
            if (b != '\r') line += static_cast<char>(b);
        }
    }
    // The keyboard, echoed on the screen as DOS's buffered input does.
    const Streams screen;
    for (;;) {
        const std::uint8_t c = read_key(s);
        if (c == '\r') {
            out(screen, "\r\n");
            return line;
        }
        if (c == '\b') {
            if (!line.empty()) {
                line.pop_back();
                // Steps back, overwrites the character with a blank and steps back again, because
                // a backspace by itself only moves the cursor.
                out(screen, "\b \b");
            }
            continue;
        }
        if (c == end_of_text) {
            out(screen, "^Z");
            // Ctrl-Z is kept as a character and does not end the line: after Enter, copy() looks
            // for it and cuts the typed text there.
            line += static_cast<char>(c);
            continue;
        }
        // This drops the remaining control keys, and also the 0 that keys without a character,
        // such as the arrows, give in AL. At 127 characters further typing is ignored, while Enter
        // and backspace, handled above, still work.
        if (c < ' ' || line.size() >= 127) continue;
        line += static_cast<char>(c);
        out(screen, std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
}

// ---- the environment -------------------------------------------------------

std::string CommandShell::env(const std::string& name) {
    // The equals sign belongs to the key that is compared, so PATH does not match a setting of
    // PATHX. A variable that is not set gives an empty string, just as an empty one does.
    const std::string key = upper(name) + "=";
    for (const auto& e : read_environment(machine_.memory()))
        if (e.compare(0, key.size(), key) == 0) return e.substr(key.size());
    return {};
}

void CommandShell::set_env(const std::string& name, const std::string& value, Streams s) {
    auto strings = read_environment(machine_.memory());
    const std::string key = upper(name) + "=";
    // The change is made on a list read from memory and written back at the end. A setting that
    // environment_string() refuses therefore leaves the old value in place. With an empty value
    // nothing is added again, which deletes the variable.
    std::erase_if(strings, [&](const std::string& e) { return e.compare(0, key.size(), key) == 0; });
    if (!value.empty()) {
        const auto setting = environment_string(name + "=" + value);
        if (!setting) return out(s, "Syntax error\r\n");
        strings.push_back(*setting);
    }
    if (!write_environment(machine_.memory(), strings, environment_program(machine_.memory())))
        out(s, "Out of environment space\r\n");
}

std::string CommandShell::current_path(std::uint8_t drive) {
    // Drives count from 0 for A in this class, but this call of the kernel counts them from 1,
    // hence the added one.
    const auto dir = kernel_.current_directory(static_cast<std::uint8_t>(drive + 1));
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + (dir ? *dir : std::string());
}

std::string CommandShell::prompt_text() {
    std::string p = env("PROMPT");
    if (p.empty()) p = "$n$g";
    std::string text;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A dollar sign at the very end has no code after it and shows as itself. Otherwise the
        // switch steps over the code letter: "$P$G" in C:\SUB becomes "C:\SUB>".
        if (p[i] != '$' || i + 1 == p.size()) {
            text += p[i];
            continue;
        }
        switch (std::toupper(static_cast<unsigned char>(p[++i]))) {
        case 'P':
            text += current_path(kernel_.current_drive());
            break;
        case 'N':
            text += static_cast<char>('A' + kernel_.current_drive());
            break;
        case 'G':
            text += '>';
            break;
        case 'L':
            text += '<';
            break;
        case 'B':
            text += '|';
            break;
        case 'Q':
            text += '=';
            break;
        case '$':
            text += '$';
            break;
        case '_':
            text += "\r\n";
            break;
        case 'E':
            text += '\x1B';
            break;
        case 'H':
            text += '\b';
            break;
        case 'V':
            text += "DOS Version 5.00";
            break;
        case 'D': {
            const std::time_t t = kernel_.now();
            std::tm tm{};
            localtime_r(&t, &tm);
            char b[32];
            std::snprintf(b, sizeof b, "%s %02d-%02d-%04d", weekdays[tm.tm_wday % 7], tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_year + 1900);
            text += b;
            break;
        }
        case 'T': {
            const std::time_t t = kernel_.now();
            std::tm tm{};
            localtime_r(&t, &tm);
            char b[32];
            std::snprintf(b, sizeof b, "%2d:%02d:%02d.00", tm.tm_hour, tm.tm_min, tm.tm_sec);
            text += b;
            break;
        }
        default:
            break;  // an unknown code shows nothing
        }
    }
    return text;
}

// ---- command lines ---------------------------------------------------------

void CommandShell::run(std::string_view line) {
    run_line(line, {});
}

void CommandShell::run_line(std::string_view line, Streams streams) {
    if (depth_ >= most_nesting) return out(streams, "Too many levels of COMMAND or batch files\r\n");
    ++depth_;
    // Exceptions pass through to the caller, but depth_ has to be put back first. Otherwise a run
    // that was broken off would cost the shell one level of nesting for good.
    try {
        run_pipeline(line, streams);
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
}

void CommandShell::interact() {
    const Streams console;
    // An EXIT run outside a session may have left the flag set, and the loop would then end before
    // its first prompt.
    exited_ = false;
    while (!exited_) {
        out(console, "\r\n" + prompt_text());
        const auto line = read_line(console);
        if (!line) break;
        run(*line);
    }
    // EXIT ends this session alone. With the flag cleared, a batch file or an outer session that
    // started COMMAND goes on with its next line.
    exited_ = false;
}

void CommandShell::run_pipeline(std::string_view line, Streams streams) {
    std::vector<std::string_view> parts;
    // The split takes no notice of quotes: any bar in the line starts a new stage. A line without
    // a bar gives one part and needs no intermediate file.
    for (std::size_t start = 0;;) {
        const auto bar = line.find('|', start);
        parts.push_back(
            line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (parts.size() == 1) return run_simple(line, streams);
    // Each stage's output waits in a file in the current drive's root for the
    // next stage to read, as DOS's pipes do.
    std::string previous;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Streams s = streams;
        std::optional<std::uint16_t> in_file, out_file;
        std::string next;
        if (!previous.empty()) {
            const auto h = kernel_.open(previous, open_read);
            if (h) s.in = *(in_file = *h);
        }
        if (i + 1 < parts.size()) {
            // The number in the name keeps the stages apart. With C: current, three stages use
            // C:\%PIPE1.$$$ and C:\%PIPE2.$$$, so one stage can read the first while it writes the
            // second.
            next = std::string(1, static_cast<char>('A' + kernel_.current_drive())) + ":\\%PIPE" +
                   std::to_string(i + 1) + ".$$$";
            const auto h = kernel_.create(next, 0);
            if (!h) {
                out({}, "Intermediate file error during pipe\r\n");
                if (in_file) kernel_.close(*in_file);
                if (!previous.empty()) kernel_.delete_file(previous);
                return;
            }
            s.out = *(out_file = *h);
        }
        try {
            // Stages run one after another, not side by side: a stage has finished writing before
            // the next one opens its file.
            run_simple(parts[i], s);
        } catch (...) {
            // When a stage is broken off, its handles are closed and both files are deleted before
            // the exception goes on, so no pipe file stays on the drive.
            if (in_file) kernel_.close(*in_file);
            if (out_file) kernel_.close(*out_file);
            if (!previous.empty()) kernel_.delete_file(previous);
            if (!next.empty()) kernel_.delete_file(next);
            throw;
        }
        // The handles are closed first, then the file just read is deleted and the one just
        // written becomes the next stage's input. After the last stage `next` is empty, so no file
        // is left over.
        if (in_file) kernel_.close(*in_file);
        if (out_file) kernel_.close(*out_file);
        if (!previous.empty()) kernel_.delete_file(previous);
        previous = next;
    }
}

void CommandShell::run_simple(std::string_view line, Streams streams) {
    // Take the redirections out of the line.
    std::string command;
    std::string in_name, out_name;
    bool append = false;
    // Redirections may stand anywhere in the line, and the rest closes up around them. "TYPE A.TXT
    // >>LOG.TXT" leaves the command "TYPE A.TXT ", the output name LOG.TXT and append set. If a
    // direction is given twice, the last name counts.
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c != '<' && c != '>') {
            command += c;
            ++i;
            continue;
        }
        const bool to = c == '>';
        bool twice = false;
        ++i;
        if (to && i < line.size() && line[i] == '>') {
            twice = true;
            ++i;
        }
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::string name;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '<' && line[i] != '>')
            name += line[i++];
        // Returns before any file is opened, so a sign without a name neither creates nor empties
        // anything.
        if (name.empty()) return out(streams, "Syntax error\r\n");
        if (to) {
            out_name = name;
            append = twice;
        } else {
            in_name = name;
        }
    }
    std::optional<std::uint16_t> in_file, out_file;
    Streams s = streams;
    if (!in_name.empty()) {
        // The input is opened before the output is created, so a missing input file does not cost
        // the user the old contents of the output file.
        const auto h = kernel_.open(in_name, open_read);
        if (!h) return out(streams, "File not found\r\n");
        s.in = *(in_file = *h);
    }
    if (!out_name.empty()) {
        Result<std::uint16_t> h =
            append ? kernel_.open(out_name, open_read_write) : kernel_.create(out_name, 0);
        // Appending to a file that does not exist yet starts a new one.
        if (append && !h) h = kernel_.create(out_name, 0);
        if (!h) {
            if (in_file) kernel_.close(*in_file);
            return out(streams, "File creation error\r\n");
        }
        // Origin 2 with offset 0 is the end of the file. Without this step the new output would
        // overwrite the old text from its first byte.
        if (append) kernel_.seek(*h, 2, 0);
        s.out = *(out_file = *h);
    }
    const auto close_files = [&] {
        if (in_file) kernel_.close(*in_file);
        if (out_file) kernel_.close(*out_file);
    };

    const std::string_view text = trim_front(command);
    try {
        if (!text.empty()) {
            // The command word: the whole first word, or an internal command's
            // name followed at once by one of DOS's delimiters (CD.., ECHO.).
            std::size_t end = 0;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
            std::string word = upper(text.substr(0, end));
            std::string_view rest = text.substr(end);
            // A word added here also needs a branch in internal(), which does nothing for a word
            // it does not test for, and the array's size has to grow with it.
            static const std::array<const char*, 29> internal_words = {
                "DIR",  "TYPE",  "ECHO", "COPY",  "DEL",  "ERASE", "REN",     "RENAME",      "MD",   "MKDIR",
                "CD",   "CHDIR", "RD",   "RMDIR", "CLS",  "VER",   "VOL",     "SET",         "PATH", "PROMPT",
                "DATE", "TIME",  "REM",  "PAUSE", "EXIT", "GOTO",  "COMMAND", "COMMAND.COM", "BREAK"};
            const auto is_internal = [&](const std::string& w) {
                return std::find(internal_words.begin(), internal_words.end(), w) != internal_words.end();
            };
            if (!is_internal(word)) {
                // "CD.." is cut into CD and "..", and "DIR/W" into DIR and "/W". The whole word is
                // tried first, which keeps COMMAND.COM from being cut at its dot.
                const auto cut = word.find_first_of("/\\.;,=+");
                if (cut != std::string::npos && cut > 0 && is_internal(word.substr(0, cut))) {
                    rest = text.substr(cut);
                    word = word.substr(0, cut);
                }
            }
            // The word must be exactly a letter and a colon. "A:PROG" is longer and goes on to
            // run_file() as the name of a program on drive A.
            if (word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0]))) {
                const auto drive = static_cast<std::uint8_t>(word[0] - 'A');
                if (kernel_.drives().drive(drive) == nullptr)
                    out(s, "Invalid drive specification\r\n");
                else
                    kernel_.select_drive(drive);
            } else if (is_internal(word)) {
                // Tested before run_file(), so an internal command hides a batch file of the same
                // name unless a path is typed in front of it.
                internal(word, rest, s);
            } else if (!run_file(std::string(text.substr(0, end)), text.substr(end), s)) {
                out(s, bad_command);
            }
        }
    } catch (...) {
        close_files();
        throw;
    }
    close_files();
}

void CommandShell::internal(const std::string& word, std::string_view rest, Streams s) {
    // Most commands take the trimmed text, but ECHO also needs `rest`, where the character right
    // after the command word and the blanks behind it are still present.
    const std::string_view args = trim(rest);
    if (word == "DIR") return dir(args, s);
    if (word == "TYPE") return type(args, s);
    if (word == "COPY") return copy(args, s);
    if (word == "DEL" || word == "ERASE") return del(args, s);
    if (word == "REN" || word == "RENAME") return ren(args, s);
    if (word == "MD" || word == "MKDIR") return make_dir(args, s);
    if (word == "CD" || word == "CHDIR") return change_dir(args, s);
    if (word == "RD" || word == "RMDIR") return remove_dir(args, s);
    if (word == "SET") return set(args, s);
    if (word == "DATE") return date(args, s);
    if (word == "TIME") return time(args, s);
    if (word == "VOL") return vol(args, s);
    if (word == "CLS") return cls();
    if (word == "REM" || word == "BREAK") return;
    if (word == "VER") return out(s, "\r\nDOS Version 5.00\r\n\r\n");
    if (word == "EXIT") {
        // Nothing is unwound here. The loops in run_batch() and interact() look at the flag once
        // the current line has finished.
        exited_ = true;
        return;
    }
    if (word == "PAUSE") {
        out(s, "Press any key to continue . . .");
        read_key(s);
        return out(s, "\r\n");
    }
    if (word == "ECHO") {
        // ECHO. and ECHO followed by any delimiter print what follows it.
        if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t')
            return out(s, with_crlf(rest.substr(1)));
        if (args.empty()) return out(s, echo_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
        const std::string u = upper(args);
        if (u == "ON" || u == "OFF") {
            echo_ = u == "ON";
            return;
        }
        // Removes the one blank that separates the command from its text and keeps the others, so
        // text indented with ECHO stays indented. `args` is not empty here, so `rest` has a first
        // character to drop.
        return out(s, with_crlf(rest.substr(1)));
    }
    if (word == "PATH") {
        if (args.empty()) {
            const auto p = env("PATH");
            return out(s, p.empty() ? "No Path\r\n" : "PATH=" + p + "\r\n");
        }
        // "PATH=C:\DOS" arrives as "=C:\DOS", because run_simple() cuts the word at the equals
        // sign, which is removed here. A lone semicolon becomes an empty value, and set_env() then
        // deletes the variable.
        return set_env("PATH",
                       args == ";" ? std::string() : upper(args.front() == '=' ? args.substr(1) : args), s);
    }
    if (word == "PROMPT") return set_env("PROMPT", std::string(args), s);
    if (word == "GOTO") {
        if (batch_lines_ == nullptr) return;
        std::string label = upper(args);
        if (!label.empty() && label.front() == ':') label.erase(0, 1);
        // The search starts at the top of the file, so a label may stand before or after the GOTO,
        // and the first of two equal labels is taken. Setting *batch_next_ is the whole jump:
        // run_batch() reads its next line from there. An unknown label sets it past the last line,
        // which ends the batch file.
        for (std::size_t i = 0; i < batch_lines_->size(); ++i) {
            const auto l = trim((*batch_lines_)[i]);
            if (!l.empty() && l.front() == ':' && upper(trim(l.substr(1))) == label) {
                *batch_next_ = i + 1;
                return;
            }
        }
        out(s, "Label not found\r\n");
        *batch_next_ = batch_lines_->size();
        return;
    }
    if (word == "COMMAND" || word == "COMMAND.COM") {
        const std::string u = upper(args);
        if (u.rfind("/C", 0) == 0) return run_line(args.substr(2), s);
        // An ECHO OFF typed in the inner session must not silence the batch file that started it,
        // so the setting is put back afterwards.
        const bool echo = echo_;
        interact();
        echo_ = echo;
        return;
    }
}

bool CommandShell::run_file(const std::string& word, std::string_view rest, Streams s) {
    const std::string name = upper(word);
    const auto slash = name.find_last_of("\\/:");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const bool has_extension = last.find('.') != std::string::npos;
    const auto is_file = [&](const std::string& n) {
        const auto a = kernel_.attribute(n);
        return a && (*a & (attribute::directory | attribute::volume)) == 0;
    };
    // The empty first place stands for the name as typed, that is, the current directory or the
    // path given with it. The directories of PATH follow only when the name has no drive or
    // directory of its own.
    std::vector<std::string> places = {""};
    if (slash == std::string::npos) {
        std::string path = env("PATH");
        for (std::size_t start = 0; start <= path.size();) {
            auto semi = path.find(';', start);
            if (semi == std::string::npos) semi = path.size();
            std::string dir = path.substr(start, semi - start);
            // A separator is added where one is missing, so "C:\DOS" becomes "C:\DOS\". An entry
            // such as "A:" stays as it is and stands for that drive's current directory.
            if (!dir.empty()) places.push_back(dir.back() == '\\' || dir.back() == ':' ? dir : dir + "\\");
            start = semi + 1;
        }
    }
    static const char* const extensions[] = {".COM", ".EXE", ".BAT", ".BAS"};
    for (const auto& place : places) {
        std::vector<std::string> candidates;
        if (has_extension)
            candidates.push_back(place + name);
        else
            for (const char* e : extensions) candidates.push_back(place + name + e);
        // The first file found decides, and places come before extensions: PROG.BAT in the current
        // directory is taken before a PROG.COM in PATH, but within one place the .COM comes first.
        // A .COM or .EXE found first ends the search with false, which the caller reports as a bad
        // command.
        for (const auto& c : candidates) {
            if (!is_file(c)) continue;
            const auto dot = c.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : c.substr(dot);
            const auto full = kernel_.true_name(c);
            const std::string program = full ? *full : c;
            if (ext == ".BAT") {
                // The first element is the word as it was typed, so %0 shows that and not the full
                // path.
                std::vector<std::string> args = {word};
                for (auto& w : words(rest)) args.push_back(w);
                run_batch(program, args, s);
                return true;
            }
            if (ext == ".BAS") return hooks_.run_basic && hooks_.run_basic(program, std::string(trim(rest)));
            return false;  // a program for the processor the model does not have
        }
    }
    return false;
}

void CommandShell::run_batch(const std::string& program, const std::vector<std::string>& args, Streams s) {
    const auto h = kernel_.open(program, open_read);
    if (!h) return out(s, "Batch file missing\r\n");
    std::string text;
    std::array<std::uint8_t, 512> block{};
    for (;;) {
        const auto got = kernel_.read(*h, block);
        if (!got || *got == 0) break;
        text.append(reinterpret_cast<const char*>(block.data()), *got);
    }
    // The whole text is in memory and the handle closed before the first line runs, so a batch
    // file holds no handle while it works, however deeply such files are nested.
    kernel_.close(*h);
    if (const auto z = text.find(static_cast<char>(end_of_text)); z != std::string::npos) text.resize(z);
    std::vector<std::string> lines;
    // A newline at the end of the file does not produce an extra empty line. Carriage returns stay
    // in the pieces and are trimmed off when a line is run.
    for (std::size_t start = 0; start < text.size();) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    // A batch file started from a line of another returns to it, so the outer position is saved.
    // The pointers lead to locals of this call and must be restored on an exception as well, or a
    // later GOTO would use them after they are gone.
    auto* const outer_lines = batch_lines_;
    auto* const outer_next = batch_next_;
    std::size_t next = 0;
    batch_lines_ = &lines;
    batch_next_ = &next;
    const auto restore = [&] {
        batch_lines_ = outer_lines;
        batch_next_ = outer_next;
    };
    try {
        while (next < lines.size()) {
            // `next` moves on before the line runs; a GOTO in that line then sets it again, and
            // its choice stands.
            std::string_view raw = trim(lines[next++]);
            if (raw.empty() || raw.front() == ':') continue;
            bool quiet = false;
            if (raw.front() == '@') {
                quiet = true;
                raw.remove_prefix(1);
            }
            // %0-%9 are the batch file's name and arguments, %NAME% the
            // environment's, %% a percent sign.
            std::string line;
            // With the single argument A.TXT, "COPY %1 %2" becomes "COPY A.TXT ", since a missing
            // argument gives nothing. One digit is read, so "%10" is argument 1 followed by a 0.
            // Inserted text is not scanned again, and a percent sign without a partner stays in
            // the line.
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] != '%' || i + 1 == raw.size()) {
                    line += raw[i];
                } else if (raw[i + 1] == '%') {
                    line += '%';
                    ++i;
                } else if (std::isdigit(static_cast<unsigned char>(raw[i + 1]))) {
                    const auto n = static_cast<std::size_t>(raw[i + 1] - '0');
                    if (n < args.size()) line += args[n];
                    ++i;
                } else if (const auto close = raw.find('%', i + 1); close != std::string_view::npos) {
                    line += env(std::string(raw.substr(i + 1, close - i - 1)));
                    i = close;
                } else {
                    line += raw[i];
                }
            }
            // Shown after the replacement, as the line will run. The test comes before the line is
            // carried out, so ECHO OFF itself still appears unless it starts with @.
            if (echo_ && !quiet) out(s, "\r\n" + prompt_text() + line + "\r\n");
            run_line(line, s);
            // The flag stays set, so batch files further out end too, up to the nearest session.
            if (exited_) break;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---- the internal commands -------------------------------------------------

std::vector<std::string> CommandShell::matching_names(const std::string& pattern) {
    // The names are gathered before the caller acts on them, so deleting or renaming files does
    // not change a directory in the middle of a search. A search that fails or finds nothing gives
    // an empty list.
    std::vector<std::string> names;
    auto m = kernel_.find_first(pattern, 0);
    for (const FindEntry* e = m ? m->entry : nullptr; e != nullptr;) {
        names.push_back(e->name);
        const auto n = kernel_.find_next(m->state);
        e = n ? *n : nullptr;
    }
    return names;
}

void CommandShell::dir(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    const bool wide = a.switches.find('W') != std::string::npos;
    const bool pages = a.switches.find('P') != std::string::npos;
    std::string pattern = a.names.empty() ? std::string("*.*") : upper(a.names.front());
    // Completes the name to a search pattern: "C:\" becomes "C:\*.*", a directory SUB becomes
    // "SUB\*.*", and README, which has no dot, becomes "README.*" below. back() is valid here
    // because arguments() leaves out empty names.
    if (pattern.back() == '\\' || pattern.back() == ':') {
        pattern += "*.*";
    } else if (!has_wildcards(pattern)) {
        const auto at = kernel_.attribute(pattern);
        if (at && (*at & attribute::directory)) pattern += "\\*.*";
    }
    {
        const auto slash = pattern.find_last_of("\\:");
        const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        if (last.find('.') == std::string::npos) pattern += ".*";
    }
    // The directory the listing is of, as DOS names it: "C:\SUB", "C:\".
    std::string where = directory_part(pattern);
    // The closing backslash goes, except after a drive's colon, where it means the root: "C:\SUB\"
    // becomes "C:\SUB" and "C:\" stays. Below, no directory becomes "." and "A:" becomes "A:.", so
    // true_name() has a directory to resolve.
    if (where.size() > 1 && where.back() == '\\' && where[where.size() - 2] != ':') where.pop_back();
    if (where.empty()) where = ".";
    if (where.back() == ':') where += ".";
    const auto full = kernel_.true_name(where);
    if (!full || full->size() < 2 || (*full)[1] != ':') return out(s, "Invalid drive specification\r\n");
    const std::uint8_t drive = static_cast<std::uint8_t>((*full)[0] - 'A');
    const std::string directory = *full;

    unsigned lines = 0;
    const unsigned page = 23;
    const auto line_out = [&](const std::string& text) {
        out(s, text + "\r\n");
        // Lines are counted under /P alone, because && stops before the increment otherwise. The
        // heading goes through here too and so counts towards the first page.
        if (pages && ++lines % page == 0) {
            out(s, "Press any key to continue . . .\r\n");
            read_key(s);
        }
    };
    Drive* d = kernel_.drives().drive(drive);
    const std::string letter(1, static_cast<char>('A' + drive));
    line_out("");
    line_out(d != nullptr && !d->label.empty() ? " Volume in drive " + letter + " is " + d->label
                                               : " Volume in drive " + letter + " has no label");
    line_out(" Directory of " + directory);
    line_out("");

    auto match = kernel_.find_first(pattern, attribute::directory);
    if (!match || match->entry == nullptr) {
        out(s, "File not found\r\n");
        return;
    }
    unsigned files = 0;
    std::uint64_t bytes = 0;
    std::string row;
    unsigned in_row = 0;
    const FindEntry* e = match->entry;
    SearchState state = match->state;
    while (e != nullptr) {
        const bool is_dir = (e->attribute & attribute::directory) != 0;
        // Directories are included in the file count but add nothing to the bytes.
        ++files;
        if (!is_dir) bytes += e->size;
        const auto [base, ext] = split_name(e->name);
        if (wide) {
            std::string cell = is_dir ? "[" + e->name + "]" : e->name;
            // Five cells of 16 characters fill an 80-column line. An 8.3 name in brackets takes 14
            // at most, so resize() pads and does not cut.
            cell.resize(16, ' ');
            row += cell;
            if (++in_row == 5) {
                line_out(row);
                row.clear();
                in_row = 0;
            }
        } else {
            char b[80];
            char size[16];
            if (is_dir)
                std::snprintf(size, sizeof size, " <DIR>    ");
            else
                std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(e->size));
            std::snprintf(b, sizeof b, "%-8s %-3s%s %s  %s", base.c_str(), ext.c_str(), size,
                          listing_date(e->stamp).c_str(), listing_time(e->stamp).c_str());
            line_out(b);
        }
        const auto next = kernel_.find_next(state);
        e = next ? *next : nullptr;
    }
    // Writes the last row of a wide listing when it has fewer than five names.
    if (!row.empty()) line_out(row);
    char b[96];
    std::snprintf(b, sizeof b, "%9u file(s)%11llu bytes", files, static_cast<unsigned long long>(bytes));
    line_out(b);
    const auto space = kernel_.free_space(static_cast<std::uint8_t>(drive + 1));
    // The first factor is widened before multiplying, so that the product is formed in 64 bits:
    // 65535 clusters of 128 sectors of 512 bytes make 4294901760, too many for a 32-bit int.
    const unsigned long long free_bytes = space ? static_cast<unsigned long long>(space->free_clusters) *
                                                      space->sectors_per_cluster * space->bytes_per_sector
                                                : 0;
    std::snprintf(b, sizeof b, "%28llu bytes free", free_bytes);
    line_out(b);
}

void CommandShell::type(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, "Required parameter missing\r\n");
    if (has_wildcards(a.names.front())) return out(s, "Invalid filename or file not found\r\n");
    const auto h = kernel_.open(a.names.front(), open_read);
    if (!h) return out(s, "File not found - " + upper(a.names.front()) + "\r\n");
    std::array<std::uint8_t, 512> block{};
    for (;;) {
        const auto got = kernel_.read(*h, block);
        if (!got || *got == 0) break;
        std::size_t n = *got;
        // Only the part just read is searched, since a short read leaves older data in the rest of
        // the block. The text ends at the first Ctrl-Z, which is not written itself.
        const auto z = std::find(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), end_of_text);
        const bool ends = z != block.begin() + static_cast<std::ptrdiff_t>(n);
        n = static_cast<std::size_t>(z - block.begin());
        kernel_.write(s.out, std::span<const std::uint8_t>(block.data(), n));
        if (ends) break;
    }
    kernel_.close(*h);
}

void CommandShell::copy(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, "Required parameter missing\r\n");
    // "A+B+C DEST" joins the sources; a lone source copies into the
    // current directory.
    std::vector<std::string> sources;
    std::string joined = a.names.front();
    std::size_t used = 1;
    // Puts together a list typed with blanks around its signs. For "A + B C" the words A, +, B
    // grow into "A+B"; C neither follows nor starts with a plus, so it is left as the target.
    while (used < a.names.size() && (joined.back() == '+' || a.names[used].front() == '+'))
        joined += a.names[used++];
    for (std::size_t start = 0; start <= joined.size();) {
        auto plus = joined.find('+', start);
        if (plus == std::string::npos) plus = joined.size();
        if (plus > start) sources.push_back(upper(joined.substr(start, plus - start)));
        start = plus + 1;
    }
    std::string target = used < a.names.size() ? upper(a.names[used]) : std::string();
    const bool joining = sources.size() > 1;

    // The files each source names.
    struct Source {
        std::string name;  // as DOS opens it
        std::string file;  // NAME.EXT, for the target's name
        bool device = false;
    };
    std::vector<Source> files;
    for (const auto& src : sources) {
        if (src == "CON" || src == "CON:") {
            files.push_back({"CON", "CON", true});
            continue;
        }
        if (!has_wildcards(src)) {
            const auto at = kernel_.attribute(src);
            if (at && (*at & attribute::directory)) {
                // A directory copies its files.
                for (const auto& name : matching_names(src + "\\*.*"))
                    files.push_back({src + "\\" + name, name, false});
                continue;
            }
            const auto slash = src.find_last_of("\\:");
            // A plain name is listed without checking that it exists; if it does not, the open in
            // the copy loop reports it.
            files.push_back({src, slash == std::string::npos ? src : src.substr(slash + 1), false});
            continue;
        }
        for (const auto& name : matching_names(src))
            files.push_back({directory_part(src) + name, name, false});
    }
    if (files.empty())
        return out(s, "File not found - " + sources.front() + "\r\n        0 file(s) copied\r\n");

    const bool to_console = target == "CON" || target == "CON:";
    bool target_is_dir = false;
    if (!to_console) {
        if (target.empty()) {
            // Without a target the files go to the current directory under their own names.
            target_is_dir = true;
            target = ".";
        } else if (target.back() == '\\' || target.back() == ':') {
            target_is_dir = true;
            target.pop_back();
            if (target.empty() || target.back() == ':') target += target.empty() ? "\\" : "";
        } else if (!has_wildcards(target)) {
            const auto at = kernel_.attribute(target);
            target_is_dir = at && (*at & attribute::directory);
        }
    }
    const auto target_for = [&](const Source& f) -> std::string {
        if (to_console) return "CON";
        if (target_is_dir) {
            std::string dir = target;
            if (dir.size() == 2 && dir[1] == ':') return dir + f.file;
            return dir + "\\" + f.file;
        }
        if (has_wildcards(target)) {
            const auto slash = target.find_last_of("\\:");
            const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
            const auto pattern =
                search_template(slash == std::string::npos ? target : target.substr(slash + 1));
            if (!pattern) return target;
            const auto old = eleven_byte_form(f.file);
            std::string base, ext;
            for (int i = 0; i < 11; ++i) {
                const char c = (*pattern)[static_cast<std::size_t>(i)] == '?'
                                   ? old[static_cast<std::size_t>(i)]
                                   : (*pattern)[static_cast<std::size_t>(i)];
                if (c == ' ') continue;
                (i < 8 ? base : ext) += c;
            }
            return dir + base + (ext.empty() ? "" : "." + ext);
        }
        return target;
    };

    unsigned copied = 0;
    std::optional<std::uint16_t> joined_out;
    std::array<std::uint8_t, 4096> block{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        // Joined files share one target. If that is missing or a directory, the result takes the
        // name of the first file in the list.
        const std::string dest =
            joining ? (target.empty() || target_is_dir ? target_for(files.front()) : target) : target_for(f);
        if (!f.device && !to_console) {
            // Full names are compared because one file can be written in several ways. Creating
            // the target would empty the source before it had been read.
            const auto a_name = kernel_.true_name(f.name);
            const auto b_name = kernel_.true_name(dest);
            if (a_name && b_name && *a_name == *b_name && !(joining && i > 0)) {
                out(s, "File cannot be copied onto itself\r\n");
                continue;
            }
        }
        if (!f.device && !joining) out(s, f.name + "\r\n");
        std::optional<std::uint16_t> in;
        if (!f.device) {
            // Opened before the target is created, so a missing source does not leave an empty
            // file behind.
            const auto h = kernel_.open(f.name, open_read);
            if (!h) {
                out(s, "File not found - " + f.name + "\r\n");
                continue;
            }
            in = *h;
        }
        std::uint16_t to = 1;
        if (!to_console) {
            // The first file creates the target and its handle stays open, so the later ones are
            // written directly behind it. It is closed after the loop.
            if (joining && joined_out) {
                to = *joined_out;
            } else {
                const auto h = kernel_.create(dest, 0);
                if (!h) {
                    if (in) kernel_.close(*in);
                    out(s, "File creation error\r\n");
                    continue;
                }
                to = *h;
                if (joining) joined_out = to;
            }
        } else {
            to = s.out;
        }
        if (f.device) {
            // CON: lines typed until Ctrl-Z.
            for (;;) {
                auto line = read_line(s);
                if (!line) break;
                // read_line() has removed the line end, so it is added back to complete lines. In
                // the line with Ctrl-Z, the text before the mark is written without a line end,
                // and the copy stops.
                const auto z = line->find(static_cast<char>(end_of_text));
                const bool ends = z != std::string::npos;
                if (ends) line->resize(z);
                if (!ends) *line += "\r\n";
                kernel_.write(to, std::span<const std::uint8_t>(
                                      reinterpret_cast<const std::uint8_t*>(line->data()), line->size()));
                if (ends) break;
            }
        } else {
            for (;;) {
                const auto got = kernel_.read(*in, block);
                if (!got || *got == 0) break;
                kernel_.write(to, std::span<const std::uint8_t>(block.data(), *got));
            }
            // A copy keeps the source's date and time.
            if (!to_console && !joining)
                if (const auto st = kernel_.stamp(*in)) kernel_.set_stamp(to, *st);
            kernel_.close(*in);
        }
        if (!to_console && !joining) kernel_.close(to);
        ++copied;
    }
    if (joined_out) {
        kernel_.close(*joined_out);
        // Joined sources count as the one file they became.
        copied = 1;
    }
    char b[48];
    std::snprintf(b, sizeof b, "%9u file(s) copied\r\n", copied);
    out(s, b);
}

void CommandShell::del(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, "Required parameter missing\r\n");
    std::string pattern = upper(a.names.front());
    const auto at = kernel_.attribute(pattern);
    if (!has_wildcards(pattern) && at && (*at & attribute::directory)) pattern += "\\*.*";
    const auto slash = pattern.find_last_of("\\:");
    const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // The question is asked only when the pattern covers a whole directory. A directory's name
    // reaches this point as well, because "\*.*" was added to it above.
    if (last == "*.*" || last == ".") {
        out(s, "All files in directory will be deleted!\r\nAre you sure (Y/N)?");
        const auto answer = read_line(s);
        // Input from a file is not echoed, so the line holding the question is ended here.
        if (s.in != 0) out(s, "\r\n");
        if (!answer || answer->empty() || std::toupper(static_cast<unsigned char>(answer->front())) != 'Y')
            return;
        if (last == ".") pattern = pattern.substr(0, pattern.size() - 1) + "*.*";
    }
    std::vector<std::string> names = matching_names(pattern);
    for (auto& n : names) n = directory_part(pattern) + n;
    if (names.empty()) return out(s, "File not found\r\n");
    // A file that cannot be deleted is reported and the rest are still tried.
    for (const auto& n : names)
        if (!kernel_.delete_file(n)) out(s, "Access denied - " + n + "\r\n");
}

void CommandShell::ren(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.size() < 2) return out(s, "Required parameter missing\r\n");
    const std::string from = upper(a.names[0]);
    const std::string to = upper(a.names[1]);
    // The new name may not hold a drive or directory: a renamed file stays where it is, and the
    // directory of the old name is put in front below.
    if (to.find_first_of("\\:") != std::string::npos) return out(s, "Invalid parameter\r\n");
    const auto pattern = search_template(to);
    if (!pattern) return out(s, "Invalid parameter\r\n");
    const std::vector<std::string> names = matching_names(from);
    bool failed = names.empty();
    const std::string dir = directory_part(from);
    for (const auto& name : names) {
        const auto old = eleven_byte_form(name);
        std::string base, ext;
        for (std::size_t i = 0; i < 11; ++i) {
            const char c = (*pattern)[i] == '?' ? old[i] : (*pattern)[i];
            if (c == ' ') continue;
            (i < 8 ? base : ext) += c;
        }
        // One failure does not stop the others. They share a single message after the loop, which
        // an empty list gives as well.
        if (!kernel_.rename(dir + name, dir + base + (ext.empty() ? "" : "." + ext))) failed = true;
    }
    if (failed) out(s, "Duplicate file name or file not found\r\n");
}

void CommandShell::make_dir(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, "Required parameter missing\r\n");
    if (!kernel_.make_directory(a.names.front())) out(s, "Unable to create directory\r\n");
}

void CommandShell::remove_dir(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, "Required parameter missing\r\n");
    if (!kernel_.remove_directory(a.names.front()))
        out(s, "Invalid path, not directory,\r\nor directory not empty\r\n");
}

void CommandShell::change_dir(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    if (a.names.empty()) return out(s, current_path(kernel_.current_drive()) + "\r\n");
    const std::string name = upper(a.names.front());
    // "CD A:" shows where drive A stands and changes neither the current drive nor its directory.
    if (name.size() == 2 && name[1] == ':') {
        const auto drive = static_cast<std::uint8_t>(name[0] - 'A');
        if (kernel_.drives().drive(drive) == nullptr) return out(s, "Invalid drive specification\r\n");
        return out(s, current_path(drive) + "\r\n");
    }
    if (!kernel_.change_directory(name)) out(s, "Invalid directory\r\n");
}

void CommandShell::set(std::string_view args_text, Streams s) {
    if (args_text.empty()) {
        for (const auto& e : read_environment(machine_.memory())) out(s, e + "\r\n");
        return;
    }
    const auto eq = args_text.find('=');
    if (eq == std::string_view::npos || eq == 0) return out(s, "Syntax error\r\n");
    // Blanks around the name are dropped, but those after the equals sign belong to the value.
    // "SET X=" passes an empty value, which deletes X.
    set_env(std::string(trim(args_text.substr(0, eq))), std::string(args_text.substr(eq + 1)), s);
}

void CommandShell::date(std::string_view args_text, Streams s) {
    const std::time_t now = kernel_.now();
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string given(args_text);
    if (given.empty()) {
        char b[64];
        std::snprintf(b, sizeof b, "Current date is %s %02d-%02d-%04d\r\n", weekdays[tm.tm_wday % 7],
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
        out(s, b);
    }
    // A date given with the command skips the first prompt; if it is wrong, `given` is cleared and
    // the user is asked. An empty line or the end of input leaves the date as it is.
    for (;;) {
        if (given.empty()) {
            out(s, "Enter new date (mm-dd-yy): ");
            const auto line = read_line(s);
            if (!line || trim(*line).empty()) return;
            given = std::string(trim(*line));
        }
        unsigned mo = 0, d = 0, y = 0;
        char sep1 = 0, sep2 = 0;
        if (std::sscanf(given.c_str(), "%u%c%u%c%u", &mo, &sep1, &d, &sep2, &y) == 5 &&
            (sep1 == '-' || sep1 == '/' || sep1 == '.') && sep1 == sep2) {
            // Two-digit years fall between 1980 and 2079: 91 becomes 1991 and 5 becomes 2005.
            if (y < 80)
                y += 2000;
            else if (y < 100)
                y += 1900;
            std::tm set = tm;
            set.tm_year = static_cast<int>(y) - 1900;
            set.tm_mon = static_cast<int>(mo) - 1;
            set.tm_mday = static_cast<int>(d);
            // A negative value lets mktime() work out whether daylight saving time holds on the
            // new date, which may differ from today.
            set.tm_isdst = -1;
            // mktime() carries a day past the month's end into the next month: February 30 comes
            // back as March 1 or 2. The changed day in the copy is how such a date is recognised.
            std::tm check = set;
            const std::time_t t = std::mktime(&check);
            if (y >= 1980 && y <= 2099 && mo >= 1 && mo <= 12 && d >= 1 &&
                check.tm_mday == static_cast<int>(d) && t != static_cast<std::time_t>(-1)) {
                if (hooks_.set_clock) hooks_.set_clock(t);
                return;
            }
        }
        out(s, "Invalid date\r\n");
        given.clear();
    }
}

void CommandShell::time(std::string_view args_text, Streams s) {
    const std::time_t now = kernel_.now();
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string given(args_text);
    if (given.empty()) {
        char b[64];
        const int h12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        std::snprintf(b, sizeof b, "Current time is %2d:%02d:%02d.00%c\r\n", h12, tm.tm_min, tm.tm_sec,
                      tm.tm_hour < 12 ? 'a' : 'p');
        out(s, b);
    }
    for (;;) {
        if (given.empty()) {
            out(s, "Enter new time: ");
            const auto line = read_line(s);
            if (!line || trim(*line).empty()) return;
            given = std::string(trim(*line));
        }
        unsigned h = 0, m = 0, sec = 0;
        const std::string u = upper(given);
        // The number of fields read matters: "14" gives 1 and means 14:00:00. "1:30p" gives 2,
        // with the seconds taken as 0 and the hour raised to 13 below.
        const int n = std::sscanf(u.c_str(), "%u:%u:%u", &h, &m, &sec);
        const bool pm = u.find('P') != std::string::npos;
        const bool am = u.find('A') != std::string::npos;
        if (n >= 1 && h < 24 && m < 60 && sec < 60 && (!(pm || am) || (h >= 1 && h <= 12))) {
            // Midnight and noon are the odd cases: 12a becomes hour 0, while 12p stays 12. The
            // test above has already limited hours with a letter to 1 to 12.
            if (pm && h < 12) h += 12;
            if (am && h == 12) h = 0;
            std::tm set = tm;
            set.tm_hour = static_cast<int>(h);
            set.tm_min = static_cast<int>(n >= 2 ? m : 0);
            set.tm_sec = static_cast<int>(n >= 3 ? sec : 0);
            set.tm_isdst = -1;
            const std::time_t t = std::mktime(&set);
            if (t != static_cast<std::time_t>(-1) && hooks_.set_clock) hooks_.set_clock(t);
            return;
        }
        out(s, "Invalid time\r\n");
        given.clear();
    }
}

void CommandShell::vol(std::string_view args_text, Streams s) {
    const auto a = arguments(args_text);
    std::uint8_t drive = kernel_.current_drive();
    if (!a.names.empty()) {
        const std::string n = upper(a.names.front());
        if (n.size() != 2 || n[1] != ':' || n[0] < 'A' || n[0] > 'Z')
            return out(s, "Invalid drive specification\r\n");
        drive = static_cast<std::uint8_t>(n[0] - 'A');
    }
    Drive* d = kernel_.drives().drive(drive);
    if (d == nullptr) return out(s, "Invalid drive specification\r\n");
    const std::string letter(1, static_cast<char>('A' + drive));
    // The serial number is made from the drive's letter and label, so a
    // drive keeps its number from run to run.
    std::uint32_t serial = 2166136261u;
    // The unsigned arithmetic wraps at 32 bits, which is intended here. A different label gives a
    // different calculation, so relabelling a drive normally changes its number too.
    for (const char c : letter + d->label) serial = (serial ^ static_cast<std::uint8_t>(c)) * 16777619u;
    char b[64];
    std::snprintf(b, sizeof b, " Volume Serial Number is %04X-%04X\r\n", serial >> 16, serial & 0xFFFFu);
    out(s, "\r\n");
    out(s, d->label.empty() ? " Volume in drive " + letter + " has no label\r\n"
                            : " Volume in drive " + letter + " is " + d->label + "\r\n");
    out(s, b);
}

void CommandShell::cls() {
    // A host that supplies its own way of clearing the screen replaces the BIOS calls below
    // entirely.
    if (hooks_.clear_screen) return hooks_.clear_screen();
    const Memory& mem = machine_.memory();
    const std::uint16_t columns = mem.read16(bda::segment, bda::columns);
    const std::uint8_t rows = mem.read8(bda::segment, bda::rows_minus_one);
    Registers r;
    // Function 06h with AL = 0 blanks the whole window, here from row 0, column 0 to the last
    // cell, with attribute 07h in BH. If the BIOS data area holds zeros for the size, 25 rows and
    // 80 columns are assumed.
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0;
    r.set_dh(rows == 0 ? 24 : rows);
    r.set_dl(static_cast<std::uint8_t>((columns == 0 ? 80 : columns) - 1));
    machine_.interrupt(0x10, r);
    Registers c;
    // Clearing the window does not move the cursor, so function 02h puts it in the top left corner
    // of the active page.
    c.set_ah(0x02);
    c.set_bh(mem.read8(bda::segment, bda::active_page));
    c.dx = 0;
    machine_.interrupt(0x10, c);
}

}  // namespace qbcall::machine::dos
