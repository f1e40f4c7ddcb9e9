FOR i = 10 TO 600000
    a$ = STR$(i)
    b$ = CHR$(65 + i MOD 26) + LEFT$("HELLO", i MOD 5) + RIGHT$(a$, 2)
    n = (n + VAL(RIGHT$(a$, 2)) + ASC(b$) + LEN(b$)) MOD 100000
NEXT i
PRINT n
SYSTEM
