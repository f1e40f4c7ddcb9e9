' 1,000,000 CALLs of the library's UPCASE on a 43-character text.
DECLARE SUB UPCASE (text$)
DEFLNG A-Z
t$ = "the quick brown fox jumps over the lazy dog"
FOR i = 1 TO 1000000
    s$ = t$
    CALL UPCASE(s$)
    IF LEFT$(s$, 1) = "T" THEN n = n + 1
NEXT
PRINT n; s$
