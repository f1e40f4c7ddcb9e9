' A program's own BIOS and DOS calls through CALL INTERRUPT and
' CALL INTERRUPTX: the video mode, a key, the DOS version, and a file
' made by DOS functions that the library's FREAD reads back.
'$INCLUDE: 'qb.bi'
DECLARE SUB FREAD (handle%, buffer%, count%, moved%, status%)
DIM r AS RegTypeX, o AS RegTypeX

r.ax = &HF00
CALL INTERRUPTX(&H10, r, o)
PRINT "video mode"; o.ax AND &HFF; "columns"; o.ax \ 256

' Function 09h writes a character with its attribute at the cursor.
' BASIC's PRINT and the BIOS share the cursor, so LOCATE puts it back.
r.ax = &H200: r.bx = 0: r.dx = &H1020  ' row 16, column 32 (from 0)
CALL INTERRUPTX(&H10, r, o)
r.ax = &H900 + ASC("*"): r.bx = &H70: r.cx = 5
CALL INTERRUPTX(&H10, r, o)
LOCATE 2, 1

PRINT "press a key: ";
r.ax = 0
CALL INTERRUPTX(&H16, r, o)
PRINT CHR$(o.ax AND &HFF); " (scan code"; o.ax \ 256; ")"

r.ax = &H3000
CALL INTERRUPTX(&H21, r, o)
PRINT "DOS"; o.ax AND &HFF; "."; o.ax \ 256

name$ = "NOTE.TXT" + CHR$(0)
text$ = "written by INT 21h"
r.ax = &H3C00: r.cx = 0: r.ds = VARSEG(name$): r.dx = SADD(name$): r.es = -1
CALL INTERRUPTX(&H21, r, o)
IF o.flags AND 1 THEN PRINT "create failed, error"; o.ax: END
handle% = o.ax
r.ax = &H4000: r.bx = handle%: r.cx = LEN(text$): r.dx = SADD(text$)
CALL INTERRUPTX(&H21, r, o)
PRINT "wrote"; o.ax; "bytes"
r.ax = &H4200: r.bx = handle%: r.cx = 0: r.dx = 0   ' back to the start
CALL INTERRUPTX(&H21, r, o)
back$ = SPACE$(LEN(text$))
FREAD handle%, SADD(back$), LEN(back$), got%, st%
PRINT "FREAD:"; got%; st%; back$
r.ax = &H3E00: r.bx = handle%
CALL INTERRUPTX(&H21, r, o)
PRINT "closed:"; (o.flags AND 1) = 0; "again:";
CALL INTERRUPTX(&H21, r, o)
PRINT (o.flags AND 1) = 0; "error"; o.ax
