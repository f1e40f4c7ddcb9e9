dots$ = "........................"
total = 0: check = 0
FOR i = 1 TO 200000
    n$ = CHR$(65 + i MOD 26) + CHR$(97 + INT(i / 26) MOD 26) + CHR$(97 + INT(i / 7) MOD 26)
    a = (i * 37) MOD 100000
    d$ = ""
    FOR k = 1 TO 5
        d$ = CHR$(48 + a MOD 10) + d$
        a = INT(a / 10)
    NEXT k
    r$ = LEFT$(n$ + dots$, 12) + d$ + " " + LEFT$(dots$, i MOD 20)
    total = total + LEN(r$)
    check = (check * 31 + ASC(MID$(r$, 1 + i MOD LEN(r$), 1))) MOD 65521
NEXT i
PRINT total; check
SYSTEM
