' 300,000 CALLs of QPRINT placing short texts on the screen.
DECLARE SUB QPRINT (text$, row%, column%)
DEFLNG A-Z
FOR i = 1 TO 300000
    r% = 1 + i MOD 24
    c% = 1 + (i * 7) MOD 70
    t$ = CHR$(65 + i MOD 26) + "#"
    CALL QPRINT(t$, r%, c%)
NEXT
