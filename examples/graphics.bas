' A graphics mode's colours and pages, by the hardware alone: the mode is
' set and the labels written through INT 10h (CALL INTERRUPT), the colours
' put into video memory with OUT to the graphics controller and POKE.
'
'   qbcall run examples/graphics.bas 12      (the mode in hex; 13 without one)
'   qbcall run --ega examples/graphics.bas 10
'   qbcall run --cga examples/graphics.bas 4
'
' Every page of the mode gets the colour bars, turned by its number, and a
' label; then the pages are shown in turn, the last one staying.
'$INCLUDE: 'qb.bi'
DEFINT A-Z
DIM SHARED r AS RegType
DECLARE SUB Label (page AS INTEGER, row AS INTEGER, text AS STRING, colour AS INTEGER)

m$ = UCASE$(LTRIM$(RTRIM$(COMMAND$)))
IF m$ = "" THEN m$ = "13"
mode = VAL("&H" + m$)
r.ax = mode
CALL INTERRUPT(&H10, r, r)
r.ax = &HF00
CALL INTERRUPT(&H10, r, r)
IF (r.ax AND &HFF) <> mode THEN
    PRINT "This adapter has no mode "; m$; "h."
    END
END IF

pages = 1: pagesize& = 0
SELECT CASE mode
CASE 4, 5: wide = 320: high = 200: colours = 4
CASE 6: wide = 640: high = 200: colours = 2
CASE &HD: wide = 320: high = 200: colours = 16: pages = 8: pagesize& = &H2000
CASE &HE: wide = 640: high = 200: colours = 16: pages = 4: pagesize& = &H4000
CASE &HF: wide = 640: high = 350: colours = 4: pages = 2: pagesize& = &H8000
CASE &H10: wide = 640: high = 350: colours = 16: pages = 2: pagesize& = &H8000
CASE &H11: wide = 640: high = 480: colours = 2
CASE &H12: wide = 640: high = 480: colours = 16
CASE &H13: wide = 320: high = 200: colours = 256
CASE ELSE
    PRINT "Mode "; m$; "h is not a graphics mode."
    END
END SELECT
ch = 8
IF high = 350 THEN ch = 14
IF high = 480 THEN ch = 16
top = 3 * ch: bottom = high - 2 * ch

FOR p = 0 TO pages - 1
    SELECT CASE mode
    CASE &H13
        ' One byte a pixel: a 16 x 16 grid of the 256 colours.
        DEF SEG = &HA000
        FOR y = top TO bottom
            rowstart& = CLNG(y) * 320
            cy = ((y - top) * 16) \ (bottom - top + 1)
            FOR x = 0 TO 319
                POKE rowstart& + x, cy * 16 + (x * 16) \ 320
            NEXT
        NEXT
    CASE 4, 5, 6
        ' The CGA's interleaved banks: even rows at B800:0000, odd at B800:2000.
        DEF SEG = &HB800
        FOR y = top TO bottom
            rowstart& = (y AND 1) * &H2000& + (y \ 2) * 80&
            FOR x = 0 TO 79
                c = ((x * colours) \ 80 + p) MOD colours
                IF colours = 4 THEN b = c * &H55 ELSE b = c * &HFF
                POKE rowstart& + x, b
            NEXT
        NEXT
    CASE ELSE
        ' Four planes: the set/reset register gives every plane its bit of
        ' the colour, whatever byte is written (write mode 0, all planes enabled).
        DEF SEG = &HA000
        perrow = wide \ 8
        OUT &H3CE, 1: OUT &H3CF, &HF
        FOR bar = 0 TO colours - 1
            c = (bar + p) MOD colours
            IF mode = &HF THEN c = (c AND 1) OR ((c AND 2) * 2)
            OUT &H3CE, 0: OUT &H3CF, c
            first = (bar * perrow) \ colours: last = ((bar + 1) * perrow) \ colours - 1
            FOR y = top TO bottom
                rowstart& = p * pagesize& + CLNG(y) * perrow
                FOR x = first TO last
                    POKE rowstart& + x, 0
                NEXT
            NEXT
        NEXT
        OUT &H3CE, 1: OUT &H3CF, 0
    END SELECT
    t$ = "Mode " + m$ + "h:" + STR$(colours) + " colours"
    IF pages > 1 THEN t$ = t$ + ", page" + STR$(p) + " of" + STR$(pages)
    lastcolour = colours - 1
    IF mode = &HF THEN lastcolour = 5
    IF mode = &H13 THEN lastcolour = 15
    Label p, 1, t$, lastcolour
NEXT

FOR p = 0 TO pages - 1
    r.ax = &H500 + p
    CALL INTERRUPT(&H10, r, r)
    SLEEP 1
NEXT

' Characters through the BIOS in the mode's colours: 09h, one at a time.
SUB Label (page AS INTEGER, row AS INTEGER, text AS STRING, colour AS INTEGER)
    FOR i = 1 TO LEN(text)
        r.ax = &H200: r.bx = page * 256: r.dx = row * 256 + i
        CALL INTERRUPT(&H10, r, r)
        r.ax = &H900 + ASC(MID$(text, i, 1)): r.bx = page * 256 + colour: r.cx = 1
        CALL INTERRUPT(&H10, r, r)
    NEXT
END SUB
