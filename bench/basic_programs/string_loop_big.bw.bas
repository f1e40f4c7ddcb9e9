n = 0
s$ = ""
FOR i = 1 TO 1000000
    s$ = s$ + CHR$(65 + i MOD 26)
    IF LEN(s$) >= 1000 THEN n = n + 1: s$ = ""
NEXT i
PRINT n; LEN(s$)
SYSTEM
