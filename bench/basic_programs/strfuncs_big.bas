' STR$, VAL, LEFT$, RIGHT$, CHR$, ASC and LEN, 599,991 passes (from 10, where every STR$ has at least two digits).
DEFLNG A-Z
FOR i = 10 TO 600000
    a$ = STR$(i)
    b$ = CHR$(65 + i MOD 26) + LEFT$("HELLO", i MOD 5) + RIGHT$(a$, 2)
    n = (n + VAL(RIGHT$(a$, 2)) + ASC(b$) + LEN(b$)) MOD 100000
NEXT
PRINT n
