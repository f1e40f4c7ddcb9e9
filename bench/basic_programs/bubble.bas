' Bubble sort of 800 pseudo-random LONG values.
DEFLNG A-Z
DIM a(800)
x = 1
FOR i = 1 TO 800: x = (x * 1103 + 12345) MOD 65536: a(i) = x: NEXT
FOR i = 1 TO 799
    FOR j = 1 TO 800 - i
        IF a(j) > a(j + 1) THEN t = a(j): a(j) = a(j + 1): a(j + 1) = t
    NEXT
NEXT
PRINT a(1); a(400); a(800)
