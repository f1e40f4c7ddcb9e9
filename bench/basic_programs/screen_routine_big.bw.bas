REM the screen as 24 strings of 80 characters, written as QPRINT would
DIM scr$(24)
FOR r = 1 TO 24
    scr$(r) = SPACE$(80)
NEXT r
FOR i = 1 TO 300000
    r = 1 + i MOD 24
    c = 1 + (i * 7) MOD 70
    t$ = CHR$(65 + i MOD 26) + "#"
    MID$(scr$(r), c, 2) = t$
NEXT i
FOR r = 1 TO 24
    PRINT scr$(r)
NEXT r
SYSTEM
