' SALES.BAS - the quarterly sales report: a summary on the screen and the
' full report on the printer, with PRINT USING and LPRINT USING.
DEFINT A-Z
CONST Regions = 4
DIM region$(1 TO Regions), q!(1 TO Regions, 1 TO 4)
DIM total!(1 TO 4)

FOR r = 1 TO Regions
    READ region$(r)
    FOR k = 1 TO 4: READ q!(r, k): NEXT
NEXT

line$ = "\          \ #######.## #######.## #######.## #######.## ########.##"

' --- the printed report: WIDTH LPRINT 255 so the wide lines stay whole
WIDTH LPRINT 255
LPRINT "QUARTERLY SALES REPORT"
LPRINT STRING$(22, "=")
LPRINT
LPRINT "Region"; TAB(22); "Q1"; TAB(33); "Q2"; TAB(44); "Q3"; TAB(55); "Q4"; TAB(65); "Year"
grand! = 0
FOR r = 1 TO Regions
    year! = 0
    FOR k = 1 TO 4
        year! = year! + q!(r, k): total!(k) = total!(k) + q!(r, k)
    NEXT
    grand! = grand! + year!
    LPRINT USING line$; region$(r); q!(r, 1); q!(r, 2); q!(r, 3); q!(r, 4); year!
NEXT
LPRINT STRING$(68, "-")
LPRINT USING line$; "Total"; total!(1); total!(2); total!(3); total!(4); grand!
best = 1
FOR k = 2 TO 4
    IF total!(k) > total!(best) THEN best = k
NEXT
LPRINT
LPRINT USING "Best quarter: Q# with $$###,###.##"; best; total!(best)
LPRINT USING "Share of the year: ##.#%"; total!(best) / grand! * 100
' the notes, filled to 40 columns by the printer's head position
LPRINT
LPRINT "Notes:";
DO
    READ w$
    IF w$ = "*" THEN EXIT DO
    IF LPOS(0) + LEN(w$) > 40 THEN LPRINT : LPRINT SPACE$(6);
    LPRINT " "; w$;
LOOP
LPRINT
LPRINT CHR$(12);

' --- the summary on the screen
CLS
PRINT "Sales by region"
PRINT
FOR r = 1 TO Regions
    s! = 0
    FOR k = 1 TO 4: s! = s! + q!(r, k): NEXT
    bar = INT(s! / grand! * 40 + .5)
    PRINT USING "\       \ ##.#% "; region$(r); s! / grand! * 100;
    PRINT STRING$(bar, 219)
NEXT
PRINT
PRINT USING "Year total: **$###,###.##"; grand!
PRINT USING "Mean of a quarter: +#####.##   Spread: ##.##^^^^"; grand! / 16; total!(best) - total!(1)
PRINT "Report printed,"; LPOS(1); "is the printer column"

DATA North, 12500.5, 13200, 9800.25, 15100
DATA South, 8700, 9100.75, 10050, 9900
DATA "East Coast", 15000, 14250.5, 16780, 17900.25
DATA West, 5200, 6100, 4800.5, 7050
DATA Figures, are, in, dollars, and, include, the, returns
DATA credited, in, the, following, quarter, *
