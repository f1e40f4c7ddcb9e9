' Strings built a character at a time, 1,000,000 characters in all.
DEFLNG A-Z
n = 0
FOR i = 1 TO 1000000
    s$ = s$ + CHR$(65 + i MOD 26)
    IF LEN(s$) >= 1000 THEN n = n + 1: s$ = ""
NEXT
PRINT n; LEN(s$)
