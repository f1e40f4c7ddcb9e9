' Bubble sort of 2530 pseudo-random LONG values: ten times the comparisons of 800.
DEFLNG A-Z
DIM a(2530)
x = 1
FOR i = 1 TO 2530: x = (x * 1103 + 12345) MOD 65536: a(i) = x: NEXT
FOR i = 1 TO 2529
    FOR j = 1 TO 2530 - i
        IF a(j) > a(j + 1) THEN t = a(j): a(j) = a(j + 1): a(j + 1) = t
    NEXT
NEXT
PRINT a(1); a(1265); a(2530)
