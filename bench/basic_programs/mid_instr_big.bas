' MID$ and INSTR over a 200-character string, 20,000 passes.
DEFLNG A-Z
FOR i = 1 TO 200: s$ = s$ + CHR$(65 + i MOD 26): NEXT
n = 0
FOR pass = 1 TO 20000
    FOR k = 1 TO 200 STEP 3
        IF MID$(s$, k, 1) = "C" THEN n = n + 1
    NEXT
    n = n + INSTR(s$, "XYZ") + INSTR(pass MOD 150 + 1, s$, "QR")
NEXT
PRINT n
