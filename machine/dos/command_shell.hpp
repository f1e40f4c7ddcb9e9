// The command interpreter: what a program's SHELL starts, inside the machine.
//
// It runs DOS command lines on the modelled DOS, never on the host: every
// name goes through the machine's drives, so the sandbox of the drives holds
// for every command, and nothing outside the machine is started.
//
// Internal commands: DIR (/W wide, /P a screen at a time, wildcards, the DOS
// 5 listing), TYPE, ECHO (ECHO. an empty line, ECHO ON/OFF), COPY (files,
// wildcards into a directory, CON as source or target, "+" joins), DEL and
// ERASE, REN and RENAME (with wildcards), MD/MKDIR, CD/CHDIR, RD/RMDIR, CLS,
// VER, VOL, SET, PATH, PROMPT, DATE and TIME (shown; a new value given or
// typed sets only the machine's clock, through the host's hook), REM, PAUSE,
// EXIT, and a drive letter alone (C:) to change drives. COMMAND itself
// (COMMAND /C line, or COMMAND alone for a prompt) runs in the same shell.
//
// Redirection: > and >> send what a command writes to standard output into
// a file or device (>> appends), < gives it a file or device as standard
// input; "a | b" runs a with its output in a temporary file in the current
// drive's root, then b reading it, as DOS does, and deletes the file.
//
// Any other command is looked for as a file, in the current directory and
// then along PATH, with the extensions .COM, .EXE, .BAT and .BAS: a .BAT
// file's lines are run one by one (REM, ECHO OFF, @, %0-%9, labels and
// GOTO, PAUSE); a .BAS program is run in the same machine through the host's
// hook and the shell goes on when it returns; anything else - a .COM or .EXE
// program, which would need a processor, or a name that is not there - is
// "Bad command or file name".
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbcall::machine {
class Machine;
}

namespace qbcall::machine::dos {

class Kernel;

class CommandShell {
public:
    struct Hooks {
        // Runs the BASIC program at a fully qualified DOS name with its
        // command tail, in this machine; false when the host cannot run one.
        std::function<bool(const std::string& program, const std::string& tail)> run_basic;
        // Sets the machine's clock to a local date and time (DATE, TIME).
        std::function<void(std::time_t)> set_clock;
        // Clears the screen (CLS); without it, the BIOS scrolls the page blank.
        std::function<void()> clear_screen;
    };

    CommandShell(Machine& machine, Hooks hooks);

    // Runs one command line, as COMMAND /C does.
    void run(std::string_view line);
    // The prompt, until EXIT (or the keyboard's script ends, which throws).
    void interact();

    // EXIT was typed at the prompt (it is cleared when the prompt ends).
    bool exited() const { return exited_; }

private:
    // Where standard input and output go: the console (handle 0 and 1) or a
    // handle of a redirection.
    struct Streams {
        std::uint16_t in = 0;
        std::uint16_t out = 1;
    };

    void run_line(std::string_view line, Streams streams);
    void run_pipeline(std::string_view line, Streams streams);
    void run_simple(std::string_view line, Streams streams);
    void internal(const std::string& word, std::string_view rest, Streams s);
    bool run_file(const std::string& word, std::string_view rest, Streams s);
    void run_batch(const std::string& program, const std::vector<std::string>& args, Streams s);

    void dir(std::string_view args, Streams s);
    void type(std::string_view args, Streams s);
    void copy(std::string_view args, Streams s);
    void del(std::string_view args, Streams s);
    void ren(std::string_view args, Streams s);
    void make_dir(std::string_view args, Streams s);
    void change_dir(std::string_view args, Streams s);
    void remove_dir(std::string_view args, Streams s);
    void set(std::string_view args, Streams s);
    void date(std::string_view args, Streams s);
    void time(std::string_view args, Streams s);
    void vol(std::string_view args, Streams s);
    void cls();
    // NAME.EXT of each plain file a wildcard name matches, in the directory's order.
    std::vector<std::string> matching_names(const std::string& pattern);

    void out(Streams s, std::string_view text);
    // A line from standard input (the keyboard echoes it), without its CR.
    std::optional<std::string> read_line(Streams s);
    // A key, for PAUSE and /P: from the keyboard, or a byte of redirected input.
    std::uint8_t read_key(Streams s);
    std::string prompt_text();
    std::string current_path(std::uint8_t drive);  // "C:\DIR"
    std::string env(const std::string& name);
    void set_env(const std::string& name, const std::string& value, Streams s);

    Machine& machine_;
    Kernel& kernel_;
    Hooks hooks_;
    bool echo_ = true;
    bool exited_ = false;
    unsigned depth_ = 0;  // COMMAND /C and batch files within each other
    // The batch file being run: its lines and where GOTO goes next.
    std::vector<std::string>* batch_lines_ = nullptr;
    std::size_t* batch_next_ = nullptr;
};

}  // namespace qbcall::machine::dos
