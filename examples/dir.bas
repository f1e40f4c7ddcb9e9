wildcard$ = "*.*"   ' what to list: a wildcard, with a drive and directory if wanted
' A directory lister: every match of the wildcard above, one line each (name,
' size, date, time, attributes) in a pop-up window, with the drive, the
' directory and the free space. PgUp, PgDn, the arrows, Home and End page
' through a long listing; Esc ends it. A batch run shows the first page.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z

CONST lefts = 3, tops = 3, rights = 77, bottoms = 21
rows = bottoms - tops + 1

' The title: drive and directory from DOS, and the wildcard.
drive$ = " "
CALL GETDRV(drive$)
path$ = SPACE$(64)
CALL GETSUB(path$, plen)
place$ = drive$ + ":\" + LEFT$(path$, plen)

' First pass counts the matches, the second builds one line for each.
count = 0
CALL FINDFIRSTF(wildcard$ + CHR$(0), 16, status)
DO WHILE status = 0
    count = count + 1
    CALL FINDNEXTF(status)
LOOP
DIM lines$(1 TO count + 1)

' Today as a date integer, to mark what changed today.
CALL DATE2INT(VAL(LEFT$(DATE$, 2)), VAL(MID$(DATE$, 4, 2)), VAL(RIGHT$(DATE$, 4)), today)

n = 0
nfiles = 0
total# = 0
CALL FINDFIRSTF(wildcard$ + CHR$(0), 16, status)
DO WHILE status = 0 AND n < count
    n = n + 1
    nm$ = SPACE$(12)
    CALL GETNAMEF(nm$, nlen)
    CALL GETATTRF(attr)
    CALL GETSIZEF(low, high)
    size# = high * 65536# + low
    IF low < 0 THEN size# = size# + 65536#
    CALL GETDATEF(mon, dy, yr)
    CALL GETTIMEF(hr, mn, sc)
    CALL DATE2INT(mon, dy, yr, stamp)
    stamp$ = SPACE$(8)
    CALL DATEN2S(mon, dy, yr MOD 100, stamp$)
    IF attr AND 16 THEN
        size$ = "<DIR>     "
    ELSE
        size$ = RIGHT$(SPACE$(10) + LTRIM$(STR$(size#)), 10)
        nfiles = nfiles + 1
        total# = total# + size#
    END IF
    clock$ = RIGHT$("0" + LTRIM$(STR$(hr)), 2) + ":" + RIGHT$("0" + LTRIM$(STR$(mn)), 2)
    flags$ = ""
    IF attr AND 1 THEN flags$ = flags$ + "R" ELSE flags$ = flags$ + "-"
    IF attr AND 2 THEN flags$ = flags$ + "H" ELSE flags$ = flags$ + "-"
    IF attr AND 4 THEN flags$ = flags$ + "S" ELSE flags$ = flags$ + "-"
    IF attr AND 32 THEN flags$ = flags$ + "A" ELSE flags$ = flags$ + "-"
    IF stamp = today THEN mark$ = " *" ELSE mark$ = ""
    lines$(n) = " " + LEFT$(nm$, nlen) + SPACE$(13 - nlen) + size$ + "  " + stamp$ + "  " + clock$ + "  " + flags$ + mark$
    CALL FINDNEXTF(status)
LOOP

' The free space: clusters x sectors per cluster x bytes per sector.
CALL DRVSPACE(drive$, sectors, free, bytes)
IF sectors = -1 THEN
    free$ = "drive not ready"
ELSE
    clusters# = free
    IF free < 0 THEN clusters# = clusters# + 65536#
    free$ = LTRIM$(STR$(INT(clusters# * sectors * bytes / 1024))) + " KB free"
END IF

CLS
CALL CALCATTR(15, 1, normal)
CALL CALCATTR(14, 1, bright)
CALL CALCATTR(0, 7, status.bar)
CALL MAKEWINDOW(lefts, tops, rights, bottoms, " " + place$ + "  " + wildcard$ + " ", 2, 2, 15, 1, 0)
summary$ = " " + LTRIM$(STR$(nfiles)) + " files, " + LTRIM$(STR$(total#)) + " bytes;  " + free$ + "  (* changed today) "
CALL XQPRINT(LEFT$(summary$, 80), 23, 1, bright, 0)
CALL XQPRINT(LEFT$(" PgUp PgDn " + CHR$(24) + CHR$(25) + " Home End: page     Esc: end" + SPACE$(80), 80), 25, 1, status.bar, 0)

top = 1
DO
    GOSUB ShowPage
    ' Wait for a key. A batch run ends here once its key script is used up:
    ' the keyboard stays empty, and the host ends the run after enough
    ' polls of it (a person's keys come at any time).
    DO
        k$ = INKEY$
    LOOP WHILE k$ = ""
    last = count - rows + 1
    IF last < 1 THEN last = 1
    SELECT CASE k$
        CASE CHR$(0) + CHR$(73): top = top - rows
        CASE CHR$(0) + CHR$(81): top = top + rows
        CASE CHR$(0) + CHR$(72): top = top - 1
        CASE CHR$(0) + CHR$(80): top = top + 1
        CASE CHR$(0) + CHR$(71): top = 1
        CASE CHR$(0) + CHR$(79): top = last
    END SELECT
    IF top > last THEN top = last
    IF top < 1 THEN top = 1
LOOP UNTIL k$ = CHR$(27)
LOCATE 24, 1
END

ShowPage:
    FOR r = 0 TO rows - 1
        IF top + r <= count THEN t$ = lines$(top + r) ELSE t$ = ""
        IF top + r = 1 AND count = 0 THEN t$ = " no file matches " + wildcard$
        CALL XQPRINT(LEFT$(t$ + SPACE$(rights - lefts + 1), rights - lefts + 1), tops + r, lefts, normal, 0)
    NEXT
    RETURN
