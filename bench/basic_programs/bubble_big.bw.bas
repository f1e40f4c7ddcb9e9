DIM a(2530)
x = 1
FOR i = 1 TO 2530
    x = (x * 1103 + 12345) MOD 65536
    a(i) = x
NEXT i
FOR i = 1 TO 2529
    FOR j = 1 TO 2530 - i
        IF a(j) > a(j + 1) THEN t = a(j): a(j) = a(j + 1): a(j + 1) = t
    NEXT j
NEXT i
PRINT a(1); a(1265); a(2530)
SYSTEM
