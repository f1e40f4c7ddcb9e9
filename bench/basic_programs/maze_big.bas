' A recursive maze solver: a 21 x 21 maze of pseudo-random walls searched
' depth first from one corner to the other, 3000 times.
DECLARE FUNCTION Walk% (r%, c%)
DEFINT A-Z
CLEAR , , 16384
DIM SHARED m(20, 20), seen(20, 20), visits AS LONG
x& = 12
FOR r = 0 TO 20
    FOR c = 0 TO 20
        x& = (x& * 1103 + 12345) MOD 65536
        IF r = 0 OR c = 0 OR r = 20 OR c = 20 THEN
            m(r, c) = 1
        ELSEIF (x& \ 256) MOD 100 < 20 THEN
            m(r, c) = 1
        END IF
    NEXT
NEXT
m(1, 1) = 0: m(19, 19) = 0
FOR pass = 1 TO 3000
    FOR r = 0 TO 20: FOR c = 0 TO 20: seen(r, c) = 0: NEXT: NEXT
    found = Walk(1, 1)
NEXT
PRINT found; visits

FUNCTION Walk (r, c)
    Walk = 0
    IF m(r, c) OR seen(r, c) THEN EXIT FUNCTION
    seen(r, c) = 1: visits = visits + 1
    IF r = 19 AND c = 19 THEN Walk = 1: EXIT FUNCTION
    IF Walk(r - 1, c) THEN Walk = 1: EXIT FUNCTION
    IF Walk(r, c - 1) THEN Walk = 1: EXIT FUNCTION
    IF Walk(r + 1, c) THEN Walk = 1: EXIT FUNCTION
    IF Walk(r, c + 1) THEN Walk = 1: EXIT FUNCTION
END FUNCTION
