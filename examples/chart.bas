' A chart in SCREEN 12: a year's rainfall as bars, with its average as a
' line over them, a dotted grid (LINE's style), a frame, labels, and the
' chart's own coordinates (VIEW and WINDOW: months across, millimetres up).
'
'   qbcall run --png chart.png examples/chart.bas
DEFINT A-Z
DIM rain(1 TO 12)
FOR m = 1 TO 12: READ rain(m): NEXT
DATA 78, 61, 65, 54, 59, 63, 52, 66, 70, 92, 95, 88

SCREEN 12
' Attribute 8 a dark blue-grey for the grid, 9 a sea blue for the bars:
' the DAC's values are 65536 * blue + 256 * green + red, each 0 to 63.
PALETTE 8, 28 * 65536& + 20 * 256 + 16
PALETTE 9, 50 * 65536& + 36 * 256 + 8

COLOR 15
LOCATE 2, 29: PRINT "Rainfall in a year, mm"

' The frame, then the chart's own coordinates inside it.
LINE (63, 55)-(601, 421), 7, B
VIEW (64, 56)-(600, 420)
WINDOW (0, 0)-(12, 100)
FOR v = 20 TO 80 STEP 20: LINE (0, v)-(12, v), 8, , &HCCCC: NEXT
FOR m = 1 TO 12
    LINE (m - .85, 0)-(m - .15, rain(m)), 9, BF
    LINE (m - .85, 0)-(m - .15, rain(m)), 11, B
NEXT

' The running average over three months, as a line from point to point
' (LINE - goes on from the last point), then a mark on each point.
DIM average(1 TO 12) AS SINGLE
FOR m = 1 TO 12
    a = rain(m): n = 1
    IF m > 1 THEN a = a + rain(m - 1): n = n + 1
    IF m < 12 THEN a = a + rain(m + 1): n = n + 1
    average(m) = a / n
    IF m = 1 THEN PSET (m - .5, average(m)), 14 ELSE LINE -(m - .5, average(m)), 14
NEXT
FOR m = 1 TO 12
    LINE (m - .56, average(m) - 1)-STEP(.12, 2), 14, BF
NEXT
VIEW
WINDOW

' Labels: the months under their bars, the millimetres beside the grid.
COLOR 7
FOR m = 1 TO 12
    LOCATE 28, 8 + (m - 1) * 67 \ 12 + 3: PRINT MID$("JFMAMJJASOND", m, 1);
NEXT
FOR v = 0 TO 100 STEP 20
    LOCATE 27 - v * 23 \ 100, 4: PRINT USING "###"; v;
NEXT
COLOR 14: LOCATE 29, 29: PRINT "- three-month average";
