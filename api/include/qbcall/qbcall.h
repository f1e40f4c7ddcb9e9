/* qbcall: the library of 128 routines that BASIC programs CALL, on a model
 * of the PC, for programs in C or any language with a C foreign function
 * interface.
 *
 * A session is one modelled machine with the library loaded and a caller's
 * data segment. Put INTEGERs and strings into the data segment, call routines
 * with their offsets, as a BASIC CALL passes them, and read the results and
 * the screen back. Every function returns QBCALL_OK or an error code; none
 * throws, and a null pointer, an unknown routine or a wrong argument count is
 * an error code. Offsets are 16-bit: every access wraps within the 64 KiB
 * data segment, so no value can reach memory outside the model. */
#ifndef QBCALL_QBCALL_H
#define QBCALL_QBCALL_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QBCALL_API __attribute__((visibility("default")))
#else
#define QBCALL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QBCALL_VERSION_MAJOR 0
#define QBCALL_VERSION_MINOR 1

enum qbcall_status {
    QBCALL_OK = 0,
    QBCALL_ERROR_NULL = 1,            /* a pointer argument was null */
    QBCALL_ERROR_UNKNOWN_ROUTINE = 2, /* no routine of that name */
    QBCALL_ERROR_ARGUMENT_COUNT = 3,  /* not the routine's number of arguments */
    QBCALL_ERROR_CONFIG = 4,          /* a setting of qbcall_config cannot be used */
    QBCALL_ERROR_NO_SPACE = 5,        /* the data segment has no room left */
    QBCALL_ERROR_RANGE = 6,           /* a row, column or size outside what it can be */
    QBCALL_ERROR_ROUTINE = 7,         /* the routine could not finish (its wait cannot end) */
    QBCALL_ERROR_INTERNAL = 8,        /* anything else; qbcall_last_error says what */
    QBCALL_ERROR_BUSY = 9,            /* another thread's call is running on the session */
    QBCALL_ERROR_SESSION = 10         /* not a live session: freed already, or never made */
};

enum qbcall_display { QBCALL_DISPLAY_COLOUR = 0, QBCALL_DISPLAY_MONOCHROME = 1 };

typedef struct qbcall_config {
    int display;         /* enum qbcall_display */
    int columns;         /* 80, or 40 on the colour display */
    const char* drive_c; /* host directory that is drive C:, or NULL for none */
    int host_clock;      /* 0: virtual time (waits end at once), 1: the host's clock */
    const char* keys;    /* keys typed for the routines to read, e.g. "Y{Enter}", or NULL */
} qbcall_config;

/* A session is a handle, never the address of memory: a call with the
 * handle of a session that has been freed returns QBCALL_ERROR_SESSION.
 * A session serves one call at a time: use it from one thread at a time
 * (handing it from thread to thread between calls is fine); a call made on
 * it while another thread's call runs returns QBCALL_ERROR_BUSY and does
 * nothing. Different sessions are independent and may be used at the same
 * time from different threads. See docs/api.md. */
typedef struct qbcall_session qbcall_session;

/* The defaults: colour display, 80 columns, no drive, virtual time, no keys. */
QBCALL_API void qbcall_config_init(qbcall_config* config);

/* QBCALL_OK when a session can be made with config, otherwise
 * QBCALL_ERROR_CONFIG and the reason (up to size - 1 characters and a 0)
 * in message, which may be NULL when size is 0. */
QBCALL_API int qbcall_config_check(const qbcall_config* config, char* message, size_t size);

/* A new session; config may be NULL for the defaults. A configuration that
 * cannot be used (a drive_c that is missing, not a directory or empty, ...)
 * is QBCALL_ERROR_CONFIG; qbcall_config_check says why. */
QBCALL_API int qbcall_session_new(const qbcall_config* config, qbcall_session** session);
/* Ends the session; its handle then names no session. NULL, or a session
 * freed already, does nothing. Freed while another thread's call runs on
 * it, the session goes when that call ends. */
QBCALL_API void qbcall_session_free(qbcall_session* session);

/* What an error code means, and what went wrong last in the session. The
 * text is the session's: it stays until the session's next call or its end. */
QBCALL_API const char* qbcall_status_text(int status);
QBCALL_API const char* qbcall_last_error(const qbcall_session* session);

/* The caller's data segment: its paragraph number, new variables in it, and
 * their values. A string is its descriptor's offset; its text is copied in. */
QBCALL_API int qbcall_data_segment(const qbcall_session* session, uint16_t* segment);
QBCALL_API int qbcall_new_integer(qbcall_session* session, int16_t value, uint16_t* offset);
QBCALL_API int qbcall_new_string(qbcall_session* session, const char* text, size_t length,
                                 uint16_t* descriptor);
QBCALL_API int qbcall_get_integer(const qbcall_session* session, uint16_t offset, int16_t* value);
QBCALL_API int qbcall_set_integer(qbcall_session* session, uint16_t offset, int16_t value);
/* Copies up to size - 1 characters of the string and a terminating 0 into
 * buffer; *length (may be NULL) receives the string's whole length. */
QBCALL_API int qbcall_get_string(const qbcall_session* session, uint16_t descriptor, char* buffer,
                                 size_t size, size_t* length);

/* CALL name(offsets...): the routine by name, in any case. The exported
 * function of the same name (QPRINT, ...; see qbcall/routines.h) does the same. */
QBCALL_API int qbcall_call(qbcall_session* session, const char* name, const uint16_t* offsets, size_t count);
/* The number of arguments of a routine, or -1 for an unknown name. */
QBCALL_API int qbcall_argument_count(const char* name);

/* The displayed screen: its size, one cell (row and column from 1) and its
 * text, rows ended by '\n', characters as their code page 437 bytes. */
QBCALL_API int qbcall_screen_size(const qbcall_session* session, int* rows, int* columns);
QBCALL_API int qbcall_screen_cell(const qbcall_session* session, int row, int column, uint8_t* character,
                                  uint8_t* attribute);
QBCALL_API int qbcall_screen_text(const qbcall_session* session, char* buffer, size_t size, size_t* length);

#ifdef __cplusplus
}
#endif

#include "qbcall/routines.h"

#endif
