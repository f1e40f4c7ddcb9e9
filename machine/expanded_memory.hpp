// An expanded memory manager behind interrupt 67h, when one is configured
// (MachineConfig::expanded_memory; none by default).
//
// With none the vector has no service: it behaves as one pointing at an
// IRET, so the registers come back as they went in and AH still holds the
// function number, a nonzero status for every function (40h and up). With
// one, the functions a program asks about its pages:
//   40h  status: AH = 0
//   41h  page frame segment: AH = 0, BX = E000h
//   42h  page counts: AH = 0, BX = unallocated pages, DX = total pages
//        (a page is 16 KB)
//   46h  version: AH = 0, AL = 40h (4.0)
// Any other function: AH = 84h, "function code not defined". The manager
// hands out no pages: its counts stay as configured.
#pragma once

#include <cstdint>

#include "machine/registers.hpp"

namespace qbcall::machine {

struct ExpandedMemorySettings {
    std::uint16_t total_pages = 64;  // 1 MiB
    std::uint16_t free_pages = 64;
};

class ExpandedMemoryManager {
public:
    explicit ExpandedMemoryManager(ExpandedMemorySettings settings) : settings_(settings) {}

    void service(Registers& regs);
    void get_status(Registers& regs);       // 40h
    void get_page_frame(Registers& regs);   // 41h
    void get_page_counts(Registers& regs);  // 42h
    void get_version(Registers& regs);      // 46h

    const ExpandedMemorySettings& settings() const { return settings_; }

private:
    ExpandedMemorySettings settings_;
};

}  // namespace qbcall::machine
