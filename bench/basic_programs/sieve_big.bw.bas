DIM flags(8190)
FOR iter = 1 TO 200
    count = 0
    FOR i = 0 TO 8190
        flags(i) = 1
    NEXT i
    FOR i = 0 TO 8190
        IF flags(i) THEN
            p = i + i + 3
            k = i + p
            WHILE k <= 8190
                flags(k) = 0
                k = k + p
            WEND
            count = count + 1
        END IF
    NEXT i
NEXT iter
PRINT count
SYSTEM
