' A string-heavy report: 200000 lines of a name, an amount of five digits and a
' bar, each built from pieces and summed by its length and a character.
DEFLNG A-Z
dots$ = "........................"
FOR i = 1 TO 200000
    n$ = CHR$(65 + i MOD 26) + CHR$(97 + (i \ 26) MOD 26) + CHR$(97 + (i \ 7) MOD 26)
    a = (i * 37) MOD 100000
    d$ = ""
    FOR k = 1 TO 5
        d$ = CHR$(48 + a MOD 10) + d$
        a = a \ 10
    NEXT
    r$ = LEFT$(n$ + dots$, 12) + d$ + " " + LEFT$(dots$, i MOD 20)
    total = total + LEN(r$)
    check = (check * 31 + ASC(MID$(r$, 1 + i MOD LEN(r$), 1))) MOD 65521
NEXT
PRINT total; check
