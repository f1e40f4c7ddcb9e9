' Reads a small stock list from DATA, sorts it by quantity and prints it.
DEFINT A-Z
DECLARE FUNCTION Status$ (qty AS INTEGER)
CONST items = 5
DIM names$(1 TO items), qty(1 TO items)
FOR i = 1 TO items
    READ names$(i), qty(i)
NEXT
FOR i = 1 TO items - 1
    FOR j = i + 1 TO items
        IF qty(j) < qty(i) THEN SWAP qty(i), qty(j): SWAP names$(i), names$(j)
    NEXT
NEXT
total = 0
FOR i = 1 TO items
    PRINT names$(i); TAB(12); qty(i); TAB(20); Status$(qty(i))
    total = total + qty(i)
NEXT
PRINT "total"; TAB(12); total
DATA bolts, 120, nuts, 7, "washers, flat", 0, screws, 45
DATA hinges, 12

FUNCTION Status$ (qty AS INTEGER)
    SELECT CASE qty
    CASE 0: Status$ = "out"
    CASE IS < 10: Status$ = "low"
    CASE ELSE: Status$ = "ok"
    END SELECT
END FUNCTION
