REM Records of 20 bytes: an id, a quantity and a 10-character label, by FIELD.
OPEN "R", #1, "items.dat", 20
FIELD #1, 8 AS fid$, 2 AS fqty$, 10 AS flabel$
FOR i = 1 TO 20000
    LSET fid$ = MKD$(i): LSET fqty$ = MKI$(i MOD 50): LSET flabel$ = "item" + CHR$(48 + i MOD 10)
    PUT #1, i
NEXT i
total = 0: found = 0
FOR pass = 1 TO 5
    FOR i = 20000 TO 1 STEP -1
        GET #1, i
        total = total + CVI(fqty$) + CVD(fid$) MOD 7
        IF MID$(flabel$, 5, 1) = "7" THEN found = found + 1
    NEXT i
NEXT pass
CLOSE #1
PRINT total; found
SYSTEM
