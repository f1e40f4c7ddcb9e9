s$ = ""
FOR i = 1 TO 200
    s$ = s$ + CHR$(65 + i MOD 26)
NEXT i
n = 0
FOR pass = 1 TO 20000
    FOR k = 1 TO 200 STEP 3
        IF MID$(s$, k, 1) = "C" THEN n = n + 1
    NEXT k
    n = n + INSTR(s$, "XYZ") + INSTR(pass MOD 150 + 1, s$, "QR")
NEXT pass
PRINT n
SYSTEM
