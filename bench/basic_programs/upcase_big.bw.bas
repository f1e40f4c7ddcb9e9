REM UCASE$ is not built in: the loop UPCASE does, a character at a time
t$ = "the quick brown fox jumps over the lazy dog"
FOR i = 1 TO 1000000
    s$ = t$
    FOR k = 1 TO LEN(s$)
        c = ASC(MID$(s$, k, 1))
        IF c >= 97 AND c <= 122 THEN MID$(s$, k, 1) = CHR$(c - 32)
    NEXT k
    IF LEFT$(s$, 1) = "T" THEN n = n + 1
NEXT i
PRINT n; " "; s$
SYSTEM
