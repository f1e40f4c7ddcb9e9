/* The library's routines as C functions, made by: qbcall routines --c-header.
 * Each argument is the offset, in the session's data segment, of an INTEGER
 * or of a string descriptor, as a BASIC CALL passes it; see qbcall.h. Each
 * returns QBCALL_OK, or an error code when the call could not be made. */
#ifndef QBCALL_ROUTINES_H
#define QBCALL_ROUTINES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Arguments are offsets, not values: a literal 1 for row compiles, but makes the routine use
   whatever lies at offset 1. Create the variables first with qbcall_new_string and
   qbcall_new_integer. The definition in exports.cpp builds {0, text, row, column} and passes on
   the last three with count 3. */
QBCALL_API int QPRINT(qbcall_session* session, uint16_t text, uint16_t row, uint16_t column);
/* Shares its parameter list with XQPRINTD, so neither the compiler nor the count check notices
   when one is called for the other. */
QBCALL_API int XQPRINT(qbcall_session* session, uint16_t text, uint16_t row, uint16_t column, uint16_t attribute, uint16_t page);
QBCALL_API int XQPRINTD(qbcall_session* session, uint16_t text, uint16_t row, uint16_t column, uint16_t attribute, uint16_t page);
/* The int returned is the status of the call, not an attribute. A value worked out by a routine
   has to be read back from the data segment with qbcall_get_integer. */
QBCALL_API int CALCATTR(qbcall_session* session, uint16_t foreground, uint16_t background, uint16_t attribute);
QBCALL_API int RECOLOR(qbcall_session* session, uint16_t oldattr, uint16_t newattr);
QBCALL_API int GETCRT(qbcall_session* session, uint16_t colour);
/* The buffer is a 16-bit offset in the session's data segment. Memory of the host program cannot
   be passed here. */
QBCALL_API int SCRSAVE(qbcall_session* session, uint16_t buffer);
QBCALL_API int SCRREST(qbcall_session* session, uint16_t buffer);
/* Takes one offset more than SCRSAVE. Through qbcall_call, giving this name a single offset ends
   in QBCALL_ERROR_ARGUMENT_COUNT before the routine runs. */
QBCALL_API int SCRSAVEP(qbcall_session* session, uint16_t buffer, uint16_t page);
QBCALL_API int SCRRESTP(qbcall_session* session, uint16_t buffer, uint16_t page);
QBCALL_API int SCRSAVEPD(qbcall_session* session, uint16_t buffer, uint16_t page);
QBCALL_API int SCRRESTPD(qbcall_session* session, uint16_t buffer, uint16_t page);
/* The corners come row first here and in PUTSCREEN: toprow, leftcol, bottomrow, rightcol.
   MAKEWINDOW, MWINDOW, SCROLL and BKSCROLL put the column first, so a list copied from one group
   to the other must be reordered. */
QBCALL_API int GETSCREEN(qbcall_session* session, uint16_t block, uint16_t toprow, uint16_t leftcol, uint16_t bottomrow, uint16_t rightcol, uint16_t page, uint16_t nowait);
QBCALL_API int PUTSCREEN(qbcall_session* session, uint16_t block, uint16_t toprow, uint16_t leftcol, uint16_t bottomrow, uint16_t rightcol, uint16_t page, uint16_t nowait);
QBCALL_API int INSCHR(qbcall_session* session, uint16_t row, uint16_t column);
QBCALL_API int DELCHR(qbcall_session* session, uint16_t row, uint16_t column);
/* The longest list here, with ten offsets. All have the same type, so two swapped arguments
   compile and pass the count check. The first four are in the order that MWINDOW uses. */
QBCALL_API int MAKEWINDOW(qbcall_session* session, uint16_t leftcol, uint16_t toprow, uint16_t rightcol, uint16_t bottomrow, uint16_t title, uint16_t style, uint16_t drawmode, uint16_t fore, uint16_t back, uint16_t page);
QBCALL_API int MWINDOW(qbcall_session* session, uint16_t leftcol, uint16_t toprow, uint16_t rightcol, uint16_t bottomrow);
/* Column before row, the reverse of QPRINT. For row 2, column 10, the offset of the 10 comes right
   after the text here, while QPRINT wants the offset of the 2 there. */
QBCALL_API int MPRINT(qbcall_session* session, uint16_t text, uint16_t column, uint16_t row);
QBCALL_API int MPRINTC(qbcall_session* session, uint16_t character, uint16_t column, uint16_t row);
/* Without arguments the offsets array in the definition holds just its leading 0, so the count
   passed on is 1 - 1 = 0. */
QBCALL_API int MINSCHR(qbcall_session* session);
QBCALL_API int MDELCHR(qbcall_session* session);
QBCALL_API int XMPRINT(qbcall_session* session, uint16_t character, uint16_t table, uint16_t column, uint16_t row);
QBCALL_API int DMPRINT(qbcall_session* session, uint16_t text);
/* Column before row again, unlike INSCHR and DELCHR. */
QBCALL_API int BKSPACE(qbcall_session* session, uint16_t column, uint16_t row);
QBCALL_API int CLREOL(qbcall_session* session);
QBCALL_API int SCROLL(qbcall_session* session, uint16_t leftcol, uint16_t toprow, uint16_t rightcol, uint16_t bottomrow, uint16_t lines);
QBCALL_API int BKSCROLL(qbcall_session* session, uint16_t leftcol, uint16_t toprow, uint16_t rightcol, uint16_t bottomrow, uint16_t lines);
QBCALL_API int SETPOINT(qbcall_session* session, uint16_t x, uint16_t y);
QBCALL_API int RESETPOINT(qbcall_session* session, uint16_t x, uint16_t y);
QBCALL_API int TESTPOINT(qbcall_session* session, uint16_t x, uint16_t y, uint16_t isset);
/* qbcall_get_string takes the length from the string's descriptor and does not look at the
   newlength variable, so read that one separately with qbcall_get_integer. */
QBCALL_API int STRIP(qbcall_session* session, uint16_t text, uint16_t character, uint16_t newlength);
QBCALL_API int STRIPBLANKS(qbcall_session* session, uint16_t text, uint16_t options, uint16_t newlength);
QBCALL_API int STRIPRANGE(qbcall_session* session, uint16_t text, uint16_t lowcode, uint16_t highcode, uint16_t newlength);
/* The single offset is the input and also the only variable the call names. Keep a copy of the
   text beforehand if the original is still needed. */
QBCALL_API int UPCASE(qbcall_session* session, uint16_t text);
QBCALL_API int LOCASE(qbcall_session* session, uint16_t text);
QBCALL_API int REVERSE(qbcall_session* session, uint16_t text);
QBCALL_API int XLATE(qbcall_session* session, uint16_t text, uint16_t table);
QBCALL_API int TINSTR(qbcall_session* session, uint16_t text, uint16_t classes, uint16_t position);
QBCALL_API int EXTRACT(qbcall_session* session, uint16_t text, uint16_t delimiter, uint16_t fieldnum, uint16_t position, uint16_t length);
QBCALL_API int GETLINE(qbcall_session* session, uint16_t buffer, uint16_t linenum, uint16_t linetext, uint16_t linelength);
QBCALL_API int BSQ(qbcall_session* session, uint16_t text, uint16_t newlength);
/* Nothing in qbcall.h lengthens an existing string. The string passed as expanded has the length
   given to qbcall_new_string, unless the routine itself changes it. */
QBCALL_API int BUSQ(qbcall_session* session, uint16_t squeezed, uint16_t expanded);
QBCALL_API int BUSQLEN(qbcall_session* session, uint16_t squeezed, uint16_t expandedlength);
QBCALL_API int SOUNDEX(qbcall_session* session, uint16_t surname, uint16_t code, uint16_t digits);
/* DEC2ANY lists value first and digits third, the other way round from here. Both take four
   offsets, so the count check cannot catch a list meant for the other. */
QBCALL_API int ANY2DEC(qbcall_session* session, uint16_t digits, uint16_t radix, uint16_t value, uint16_t status);
QBCALL_API int DEC2ANY(qbcall_session* session, uint16_t value, uint16_t radix, uint16_t digits, uint16_t count);
QBCALL_API int CHECKSUM(qbcall_session* session, uint16_t text, uint16_t sum);
/* The high word comes before the low one, while GETSIZEF puts the low one first. */
QBCALL_API int CRC(qbcall_session* session, uint16_t text, uint16_t high, uint16_t low);
/* The status offset is separate from the int returned. QBCALL_OK says that the routine ran to its
   end, not that the file operation succeeded, so read the status variable as well. */
QBCALL_API int FCREATE(qbcall_session* session, uint16_t filename, uint16_t attribute, uint16_t handle, uint16_t status);
QBCALL_API int FOPEN(qbcall_session* session, uint16_t filename, uint16_t accessmode, uint16_t sharemode, uint16_t handle, uint16_t status);
/* The handle is the offset of the variable that holds it. Pass the same offset that was given to
   FOPEN or FCREATE, not the number read out of it. */
QBCALL_API int FREAD(qbcall_session* session, uint16_t handle, uint16_t buffer, uint16_t count, uint16_t moved, uint16_t status);
QBCALL_API int FWRITE(qbcall_session* session, uint16_t handle, uint16_t buffer, uint16_t count, uint16_t moved, uint16_t status);
QBCALL_API int FSETREC(qbcall_session* session, uint16_t handle, uint16_t reclength, uint16_t recnum);
/* Has no status offset, and neither has FCLOSE, so the int returned tells no more than whether the
   call could be made and finished. */
QBCALL_API int FSETEND(qbcall_session* session, uint16_t handle);
QBCALL_API int FCLOSE(qbcall_session* session, uint16_t handle);
QBCALL_API int FINDFIRSTF(qbcall_session* session, uint16_t filespec, uint16_t attribute, uint16_t status);
/* Names no file or pattern, so whatever search it continues must be held by the session. Call it
   on the session that ran FINDFIRSTF. GETNAMEF, GETSIZEF and the similar functions down to
   GETATTRF have no file argument either. */
QBCALL_API int FINDNEXTF(qbcall_session* session, uint16_t status);
QBCALL_API int GETNAMEF(qbcall_session* session, uint16_t filename, uint16_t length);
/* qbcall_get_integer returns signed values, so cast each word to uint16_t before joining them.
   With sizehigh 1 and sizelow 0x8000, which reads as -32768, the sum is 65536 + 32768 = 98304. */
QBCALL_API int GETSIZEF(qbcall_session* session, uint16_t sizelow, uint16_t sizehigh);
QBCALL_API int GETDATEF(qbcall_session* session, uint16_t month, uint16_t day, uint16_t year);
QBCALL_API int GETTIMEF(qbcall_session* session, uint16_t hour, uint16_t minute, uint16_t second);
QBCALL_API int GETATTRF(qbcall_session* session, uint16_t attribute);
QBCALL_API int EXIST(qbcall_session* session, uint16_t filename, uint16_t result);
/* Takes the file's name first, unlike the similarly named GETATTRF, which has the attribute offset
   alone. */
QBCALL_API int GETFATTR(qbcall_session* session, uint16_t filename, uint16_t attribute);
QBCALL_API int SETFATTR(qbcall_session* session, uint16_t filename, uint16_t attribute);
QBCALL_API int GETFDATE(qbcall_session* session, uint16_t filename, uint16_t month, uint16_t day, uint16_t year);
QBCALL_API int GETFTIME(qbcall_session* session, uint16_t filename, uint16_t hour, uint16_t minute, uint16_t second);
QBCALL_API int SETFTD(qbcall_session* session, uint16_t filename, uint16_t month, uint16_t day, uint16_t year, uint16_t hour, uint16_t minute, uint16_t second);
/* Source first, then destination. Both are plain offsets, so a swapped pair is accepted without
   any error code. */
QBCALL_API int COPYFILE(qbcall_session* session, uint16_t source, uint16_t destination, uint16_t status);
QBCALL_API int MLOAD(qbcall_session* session, uint16_t filename);
QBCALL_API int MAKESUB(qbcall_session* session, uint16_t path, uint16_t status);
QBCALL_API int DELSUB(qbcall_session* session, uint16_t path, uint16_t status);
QBCALL_API int SETSUB(qbcall_session* session, uint16_t path, uint16_t status);
QBCALL_API int GETSUB(qbcall_session* session, uint16_t path, uint16_t length);
QBCALL_API int SUBEXIST(qbcall_session* session, uint16_t path, uint16_t result);
QBCALL_API int GETDRV(qbcall_session* session, uint16_t drive);
QBCALL_API int SETDRV(qbcall_session* session, uint16_t drive);
/* The order differs from DISKSTAT, which starts its figures with freeclusters and ends with
   sectors. Here sectors comes directly after the drive. */
QBCALL_API int DRVSPACE(qbcall_session* session, uint16_t drive, uint16_t sectors, uint16_t freeclusters, uint16_t bytes);
QBCALL_API int DISKSTAT(qbcall_session* session, uint16_t drive, uint16_t freeclusters, uint16_t totalclusters, uint16_t bytes, uint16_t sectors);
/* INT2DATE has exactly this parameter list, so the function name alone selects the direction. The
   same holds for DATEN2S with DATES2N, TIME2INT with INT2TIME and TIMEN2S with TIMES2N. */
QBCALL_API int DATE2INT(qbcall_session* session, uint16_t month, uint16_t day, uint16_t year, uint16_t dateint);
QBCALL_API int INT2DATE(qbcall_session* session, uint16_t month, uint16_t day, uint16_t year, uint16_t dateint);
QBCALL_API int DATEN2S(qbcall_session* session, uint16_t month, uint16_t day, uint16_t year, uint16_t datetext);
QBCALL_API int DATES2N(qbcall_session* session, uint16_t month, uint16_t day, uint16_t year, uint16_t datetext);
QBCALL_API int TIME2INT(qbcall_session* session, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t timeint);
QBCALL_API int INT2TIME(qbcall_session* session, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t timeint);
QBCALL_API int TIMEN2S(qbcall_session* session, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t timetext);
QBCALL_API int TIMES2N(qbcall_session* session, uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t timetext);
/* The number comes last here, after the name and its length. */
QBCALL_API int MONTH(qbcall_session* session, uint16_t monthname, uint16_t length, uint16_t monthnum);
QBCALL_API int WEEKDAY(qbcall_session* session, uint16_t day);
QBCALL_API int ADDMATI(qbcall_session* session, uint16_t address, uint16_t count, uint16_t addend, uint16_t status);
QBCALL_API int SETMATI(qbcall_session* session, uint16_t address, uint16_t count, uint16_t value);
/* The segments are passed by offset too. Store the number from qbcall_data_segment in an INTEGER
   first, cast to int16_t: 0x9000 becomes -28672 and keeps its bits. */
QBCALL_API int BLOCKMOVE(qbcall_session* session, uint16_t fromseg, uint16_t fromoff, uint16_t toseg, uint16_t tooff, uint16_t count, uint16_t direction);
QBCALL_API int DATASEG(qbcall_session* session, uint16_t dseg);
QBCALL_API int LROTATE(qbcall_session* session, uint16_t text);
QBCALL_API int RROTATE(qbcall_session* session, uint16_t text);
QBCALL_API int SHIFTL(qbcall_session* session, uint16_t value, uint16_t count);
QBCALL_API int SHIFTR(qbcall_session* session, uint16_t value, uint16_t count);
QBCALL_API int MULTIAND(qbcall_session* session, uint16_t text, uint16_t operand);
QBCALL_API int MULTIOR(qbcall_session* session, uint16_t text, uint16_t operand);
QBCALL_API int MULTIXOR(qbcall_session* session, uint16_t text, uint16_t operand);
/* READBITF and WRITEBITF have identical lists, so check the name when changing a call: the
   arguments do not show which way the value goes. */
QBCALL_API int READBITF(qbcall_session* session, uint16_t address, uint16_t fieldnum, uint16_t bits, uint16_t value);
QBCALL_API int WRITEBITF(qbcall_session* session, uint16_t address, uint16_t fieldnum, uint16_t bits, uint16_t value);
/* Keystrokes come from the keys setting of the session alone. A routine that waits for more than
   the script holds ends with QBCALL_ERROR_ROUTINE. */
QBCALL_API int GETKEY(qbcall_session* session, uint16_t valid, uint16_t keyed);
QBCALL_API int KEYPRESS(qbcall_session* session, uint16_t waiting);
QBCALL_API int DOSINKEY(qbcall_session* session, uint16_t keycode, uint16_t kind);
QBCALL_API int CLRKBD(qbcall_session* session);
QBCALL_API int GETKBD(qbcall_session* session, uint16_t insert, uint16_t capslock, uint16_t numlock, uint16_t scrolllock);
QBCALL_API int SETKBD(qbcall_session* session, uint16_t insert, uint16_t capslock, uint16_t numlock, uint16_t scrolllock);
QBCALL_API int MMCHECK(qbcall_session* session, uint16_t buttons);
QBCALL_API int MMCURSORON(qbcall_session* session);
QBCALL_API int MMCURSOROFF(qbcall_session* session);
QBCALL_API int MMGETLOC(qbcall_session* session, uint16_t horizontal, uint16_t vertical);
QBCALL_API int MMSETLOC(qbcall_session* session, uint16_t horizontal, uint16_t vertical);
/* The limits go in as two points, xmin with ymin and then xmax with ymax, not as a pair for each
   axis. */
QBCALL_API int MMSETRANGE(qbcall_session* session, uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax);
QBCALL_API int MMBUTTON(qbcall_session* session, uint16_t leftdown, uint16_t rightdown);
QBCALL_API int MMCLICK(qbcall_session* session, uint16_t leftpresses, uint16_t rightpresses);
QBCALL_API int SETCOMM(qbcall_session* session, uint16_t port, uint16_t baud, uint16_t parity, uint16_t databits, uint16_t stopbits);
QBCALL_API int CARRIER(qbcall_session* session, uint16_t port, uint16_t carrier);
QBCALL_API int DTR(qbcall_session* session, uint16_t port, uint16_t state);
/* Under the default virtual clock this does not hold up the host program. Set host_clock in
   qbcall_config if the wait must take real time. */
QBCALL_API int DELAY(qbcall_session* session, uint16_t seconds);
QBCALL_API int DELAY18TH(qbcall_session* session, uint16_t ticks);
QBCALL_API int SPEAKER(qbcall_session* session, uint16_t state);
QBCALL_API int EQUIPMENT(qbcall_session* session, uint16_t memkb, uint16_t printers, uint16_t serial, uint16_t game);
QBCALL_API int GETDOSV(qbcall_session* session, uint16_t majorversion, uint16_t minorversion);
QBCALL_API int GETEXTM(qbcall_session* session, uint16_t kilobytes);
QBCALL_API int GETLIMM(qbcall_session* session, uint16_t totalpages, uint16_t freepages);
QBCALL_API int PRINTSCREEN(qbcall_session* session);

#ifdef __cplusplus
}
#endif

#endif
