// The state of a file on a serial port and the reads and writes the file
// paths hand it (code/com_files.cpp does them).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "host/basic/run/files.hpp"

namespace qbcall::host::basic {

// What an open COM file keeps beside its BasicFile: OPEN's options and the
// receive buffer (RB) the bytes the UART takes in wait in.
struct ComLine {
    unsigned port = 1;                // COMn's n
    std::size_t receive_size = 512;   // RB
    std::size_t transmit_size = 512;  // TB
    bool line_feeds = false;          // LF: a line feed sent after each CR
    bool ascii = false;               // ASC: Ctrl-Z ends the input, and is sent at CLOSE
    bool rts = true;                  // RS leaves RTS off
    unsigned cts_ms = 1000, dsr_ms = 1000, carrier_ms = 0;  // CS, DS, CD: 0 not checked
    std::deque<std::uint8_t> received;
    std::uint64_t arrived = 0;  // bytes taken in since the open, for ON COM
    std::uint64_t trapped = 0;  // ... up to the last trap
    bool after_cr = false;      // a line end was a CR: an LF straight after it belongs to it
};

// OPEN "COMn:..." into the slot: true when the name is a COM device
// (opened, or an error thrown), false for any other name.
bool open_com(Runtime& rt, const OpenRequest& q, BasicFile& slot);
void close_com(Runtime& rt, BasicFile& f);
void com_write(Runtime& rt, BasicFile& f, std::string_view text);
std::string com_chars(Runtime& rt, BasicFile& f, std::int32_t count);
std::string com_line(Runtime& rt, BasicFile& f);
std::string com_field(Runtime& rt, BasicFile& f, bool numeric);
std::int32_t com_eof(Runtime& rt, BasicFile& f);
std::int32_t com_loc(Runtime& rt, BasicFile& f);  // bytes waiting
std::int32_t com_lof(Runtime& rt, BasicFile& f);  // free room in the receive buffer
}  // namespace qbcall::host::basic
