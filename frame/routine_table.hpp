// Turns a folder's table of routines (<folder>/routines.def) into registry
// entries. A folder's routines.cpp reads its table twice:
//
//   #define QBCALL_ROUTINE QBCALL_ROUTINE_ARGUMENTS
//   #include "screen/routines.def"          // one argument array per routine
//   #undef QBCALL_ROUTINE
//   #define QBCALL_ROUTINE(...) QBCALL_ROUTINE_INFO("screen", __VA_ARGS__)
//   const RoutineInfo table[] = {
//   #include "screen/routines.def"          // one entry per routine
//   };
//
// Each argument array ends in an empty Argument so that a routine without
// arguments has one too; the entry's span leaves it out.
#pragma once

#include <iterator>
#include <span>

#include "frame/registry.hpp"

#define QBCALL_ARG(NAME, KIND, DIRECTION, MEANING)                                                          \
    ::qbcall::frame::Argument{#NAME, ::qbcall::frame::ArgKind::KIND, ::qbcall::frame::Direction::DIRECTION, \
                              MEANING},

#define QBCALL_ROUTINE_ARGUMENTS(NAME, MODULE, SUMMARY, REPORTS, CHANGES, EXAMPLE, ARGS) \
    constexpr ::qbcall::frame::Argument NAME##_arguments[] = {ARGS ::qbcall::frame::Argument{}};

#define QBCALL_ROUTINE_INFO(FOLDER, NAME, MODULE, SUMMARY, REPORTS, CHANGES, EXAMPLE, ...)             \
    ::qbcall::frame::RoutineInfo{                                                                      \
        #NAME,                                                                                         \
        static_cast<std::uint8_t>(std::size(NAME##_arguments) - 1),                                    \
        MODULE,                                                                                        \
        FOLDER,                                                                                        \
        &::qbcall::routines::NAME,                                                                     \
        std::span<const ::qbcall::frame::Argument>(NAME##_arguments, std::size(NAME##_arguments) - 1), \
        SUMMARY,                                                                                       \
        REPORTS,                                                                                       \
        CHANGES,                                                                                       \
        EXAMPLE},
