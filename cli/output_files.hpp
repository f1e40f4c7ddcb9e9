// The files a run writes (--png, --speaker, --printer, the golden screen of
// --update), written so that no failure can destroy what was there.
//
// Each is written to a temporary file beside its target (".NAME.XXXXXX" in
// the same folder, so that the last step is a rename within one file
// system) and put in place only when it is whole: written, flushed to the
// disk and closed without an error. A failure at any point (a full disk, a
// quota, an I/O error, the run's time limit) removes the temporary file
// and leaves the target as it was, and the error says why. The target must
// be a regular file or not exist yet: a symbolic link, a directory, a
// device, a pipe or a socket is refused before anything is written, since
// writing through them is how a picture ends up replacing a device node or
// a file the link was never meant to reach.
//
// A replaced file keeps its permission bits (and, for root, its owner); a
// new one gets 0666 less the umask, as a shell redirection would. A
// replaced file is a new file: hard links to the old one keep the old text.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace qbcall::cli {

// Whether `path` may be written as an output: nullopt if so, else the
// message (without the option's name), such as "out.png is a symbolic
// link; name the file itself".
std::optional<std::string> output_target_problem(const std::string& path);

class OutputFile {
public:
    // Checks the target and makes the temporary file beside it. Throws
    // std::runtime_error with the message when it cannot.
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }
    // The temporary file, open for writing and reading.
    FILE* stream() { return stream_; }

    // Writes at the end, or at an offset from the start; false when the
    // file refused the bytes (the reason is kept for replace and append).
    bool write(const void* bytes, std::size_t size);
    bool write_at(off_t offset, const void* bytes, std::size_t size);
    bool good() const { return error_.empty(); }

    // Puts the whole file in place of the target. False, with `error`, when
    // anything failed: the target is then as it was and the temporary file
    // is gone.
    bool replace(std::string& error);
    // Adds the whole file to the end of the target (or puts it in place when
    // there is no target yet). An append that fails part-way cuts the target
    // back to the length it had, so it holds all of the new text or none.
    bool append(std::string& error);
    // Gives up: the temporary file goes, the target stays as it was.
    void discard();

private:
    bool finish(std::string& error);
    void fail(const std::string& what, int error_number);

    std::string target_;
    std::string temporary_;
    FILE* stream_ = nullptr;
    std::string error_;
    bool done_ = false;
};

// Whether an output is being put in place now (a rename, or an append that
// would leave part of its text if the process ended in the middle).
bool outputs_being_put_in_place() noexcept;

// Removes every temporary output file not yet put in place. Async-signal-
// safe (unlink alone), for a process that must end at once.
void remove_temporary_outputs() noexcept;

}  // namespace qbcall::cli
