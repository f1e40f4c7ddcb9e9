' A sprite moved with GET and PUT over a landscape drawn with DRAW, in
' SCREEN 13. The ship flies by itself and bounces off the edges of the
' screen; the arrow keys steer it; Esc ends.
'
' The ship is drawn once and kept in an array with GET, with a mask beside
' it: 0 where the ship is, 255 around it. Each frame keeps the background
' under the ship (GET), clears the ship's shape out of it (PUT with AND and
' the mask), puts the ship into the hole (PUT with OR), and once the frame
' has been shown puts the background back (PUT with PSET).
DEFINT A-Z
CONST W = 21, H = 13
' 4 bytes of width and height, then a byte a pixel.
DIM ship(2 + (W * H) \ 2), mask(2 + (W * H) \ 2), under(2 + (W * H) \ 2)
SCREEN 13

' ---- the ship, drawn at the top left
CIRCLE (10, 8), 9, 7, , , .4           ' the hull: a flat ellipse
PAINT (10, 8), 8, 7
CIRCLE (10, 5), 5, 11, 0, 3.14159, 1   ' the dome: half a circle
LINE (5, 5)-(15, 5), 11
PAINT (10, 3), 3, 11
PSET (5, 9), 14: PSET (10, 10), 14: PSET (15, 9), 14
GET (0, 0)-(W - 1, H - 1), ship
FOR y = 0 TO H - 1
    FOR x = 0 TO W - 1
        IF POINT(x, y) = 0 THEN PSET (x, y), 255 ELSE PSET (x, y), 0
    NEXT
NEXT
GET (0, 0)-(W - 1, H - 1), mask

' ---- the landscape
LINE (0, 0)-(319, 139), 1, BF                     ' the night sky
RANDOMIZE 7
FOR i = 1 TO 70: PSET (RND * 319, RND * 110), 15: NEXT
CIRCLE (262, 34), 16, 14: PAINT (262, 34), 14     ' the moon
CIRCLE (270, 30), 14, 1: PAINT (266, 30), 1, 1    ' ... a crescent
' Hills as one outline of moves, painted from inside with DRAW's P.
DRAW "BM0,139 C6 M30,96 M58,118 M96,72 M136,124 M170,90 M206,128 M246,100 M288,122 M319,104 M319,139 M0,139"
DRAW "BM100,130 P6,6"
LINE (0, 140)-(319, 199), 2, BF                   ' the meadow
' A house: walls, a roof and a door, each an outline painted in its colour.
DRAW "BM196,176 C12 R44 U26 L44 D26 BM210,166 P12,12"
DRAW "BM192,150 C4 E26 F26 L52 BM218,140 P4,4"
DRAW "BM212,176 C6 U14 R9 D14 L9 BM216,170 P6,6"
DRAW "BM226,160 C14 R8 U7 L8 D7"
' A flower of petals, the angle turned with TA through a variable.
FOR a = 0 TO 330 STEP 30
    DRAW "BM60,172 C13 TA=" + VARPTR$(a) + " NU9"
NEXT
DRAW "BM60,172 TA0 C10 D18"

' ---- the flight
x = 24: y = 60: dx = 2: dy = 1
DO
    GET (x, y)-(x + W - 1, y + H - 1), under
    PUT (x, y), mask, AND
    PUT (x, y), ship, OR
    WAIT &H3DA, 8, 8: WAIT &H3DA, 8      ' to the next vertical retrace
    k$ = INKEY$
    IF k$ = CHR$(27) THEN EXIT DO
    SELECT CASE k$
    CASE CHR$(0) + "H": dy = -1
    CASE CHR$(0) + "P": dy = 1
    CASE CHR$(0) + "K": dx = -2
    CASE CHR$(0) + "M": dx = 2
    END SELECT
    PUT (x, y), under, PSET
    x = x + dx: y = y + dy
    IF x < 0 OR x > 319 - W THEN dx = -dx: x = x + 2 * dx
    IF y < 0 OR y > 199 - H THEN dy = -dy: y = y + 2 * dy
LOOP
