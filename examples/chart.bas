' A chart in SCREEN 12: a year's rainfall as bars, their three-month
' average as a line over them on a dotted grid (LINE's style), in the
' chart's own coordinates (VIEW and WINDOW: months across, millimetres
' up); beside it the seasons' shares as a pie, its slices CIRCLE's arcs
' with radii (negative angles) filled with PAINT; labels in text.
'
'   qbcall run --png chart.png examples/chart.bas
DEFINT A-Z
DIM rain(1 TO 12)
FOR m = 1 TO 12: READ rain(m): NEXT
DATA 78, 61, 65, 54, 59, 63, 52, 66, 70, 92, 95, 88

SCREEN 12
' The DAC's values are 65536 * blue + 256 * green + red, each 0 to 63:
' attribute 8 a dark blue-grey for the grid, 9 a sea blue for the bars.
PALETTE 8, 28 * 65536& + 20 * 256 + 16
PALETTE 9, 50 * 65536& + 36 * 256 + 8

COLOR 15
LOCATE 2, 25: PRINT "Rainfall in a year, mm"

' ---- the bars: a frame, then the chart's own coordinates inside it
LINE (47, 55)-(433, 421), 7, B
VIEW (48, 56)-(432, 420)
WINDOW (0, 0)-(12, 100)
FOR v = 20 TO 80 STEP 20: LINE (0, v)-(12, v), 8, , &HCCCC: NEXT
FOR m = 1 TO 12
    LINE (m - .85, 0)-(m - .15, rain(m)), 9, BF
    LINE (m - .85, 0)-(m - .15, rain(m)), 11, B
NEXT

' The average over three months, a line from point to point (LINE - goes
' on from the last point), then a mark on each point.
DIM average(1 TO 12) AS SINGLE
FOR m = 1 TO 12
    a = rain(m): n = 1
    IF m > 1 THEN a = a + rain(m - 1): n = n + 1
    IF m < 12 THEN a = a + rain(m + 1): n = n + 1
    average(m) = a / n
    IF m = 1 THEN PSET (m - .5, average(m)), 14 ELSE LINE -(m - .5, average(m)), 14
NEXT
FOR m = 1 TO 12
    LINE (m - .58, average(m) - 1)-STEP(.16, 2), 14, BF
NEXT
VIEW
WINDOW

COLOR 7
FOR m = 1 TO 12
    LOCATE 28, 7 + (m - 1) * 48 \ 12 + 2: PRINT MID$("JFMAMJJASOND", m, 1);
NEXT
FOR v = 0 TO 100 STEP 20
    LOCATE 27 - v * 23 \ 100, 2: PRINT USING "###"; v;
NEXT
COLOR 14: LOCATE 29, 14: PRINT "- three-month average";

' ---- the seasons: winter (D, J, F), spring, summer, autumn
CONST PI = 3.14159265#
DIM season(3), hue(3)
season(0) = rain(12) + rain(1) + rain(2)
season(1) = rain(3) + rain(4) + rain(5)
season(2) = rain(6) + rain(7) + rain(8)
season(3) = rain(9) + rain(10) + rain(11)
hue(0) = 11: hue(1) = 10: hue(2) = 14: hue(3) = 12
total = 0
FOR s = 0 TO 3: total = total + season(s): NEXT

cx = 540: cy = 190: r = 80
COLOR 15: LOCATE 4, 62: PRINT "Seasons"
start# = .0001
FOR s = 0 TO 3
    finish# = start# + 2 * PI * season(s) / total
    IF finish# > 2 * PI THEN finish# = 2 * PI
    ' Negative angles draw the radii too, closing the slice.
    CIRCLE (cx, cy), r, 15, -start#, -finish#
    ' Fill from a point halfway out along the slice's middle.
    middle# = (start# + finish#) / 2
    PAINT (cx + r / 2 * COS(middle#), cy - r / 2 * SIN(middle#)), hue(s), 15
    start# = finish#
NEXT
' The key: a box of each colour beside the season's name and share.
FOR s = 0 TO 3
    LINE (480, 292 + s * 32)-STEP(12, 12), hue(s), BF
    COLOR 7: LOCATE 19 + 2 * s, 63: PRINT MID$("winter spring summer autumn", s * 7 + 1, 6);
    PRINT USING " ###%"; season(s) * 100& \ total;
NEXT
