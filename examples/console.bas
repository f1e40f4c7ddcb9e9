' A console: a scrolling log in a pop-up window, a status line below it,
' and a bar chart drawn in half-cell points beside it.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS

' The log window: interior columns 3 to 40, rows 3 to 10. MWINDOW given the
' same four edges makes that interior the print window, so MPRINT wraps and
' scrolls inside the frame and leaves the rest of the screen alone. Text
' takes the colours already in the window, and each line the scroll opens
' takes the colours of the cell under the cursor: the window stays yellow on
' blue. A tab goes to the next multiple of 8 counted from the screen's edge.
CALL MAKEWINDOW(3, 3, 40, 10, " Log ", 1, 0, 14, 1, 0)
CALL MWINDOW(3, 3, 40, 10)
LOCATE 3, 3
crlf$ = CHR$(13) + CHR$(10)
FOR i = 1 TO 12
    CALL MPRINT("job" + RIGHT$("  " + STR$(i), 3) + CHR$(9) + "done in" + STR$(i * 3) + " s" + crlf$, c, r)
NEXT
CALL MPRINT("a line too long for the window wraps at its edge", c, r)

' The status line under the window: BASIC's PRINT goes on from the cursor
' MPRINT left, and CSRLIN and POS(0) see it too.
y = CSRLIN: x = POS(0)
LOCATE 13, 2
PRINT "12 jobs logged; the log's cursor is at row"; y; "column"; x

' A bar chart of eight values at double vertical resolution: each text cell
' holds two points, so a bar grows half a row at a time. SETPOINT counts
' from 0: point (x, y) is in screen column x + 1 and row y \ 2 + 1, so the
' baseline, point row 21, is the lower half of screen row 11.
LOCATE 2, 46: PRINT "Load per hour"
FOR bar = 0 TO 7
    height = (bar * 5 + 3) MOD 17 + 1
    FOR x = 46 + bar * 3 TO 47 + bar * 3
        FOR y = 21 TO 22 - height STEP -1
            CALL SETPOINT(x - 1, y)
        NEXT
    NEXT
    LOCATE 12, 46 + bar * 3: PRINT CHR$(49 + bar);
NEXT
LOCATE 15, 1
