' CALC.BAS - a four-function calculator with memory. Each line of the tape
' is "number operator number" or a command; DEF FN functions do the
' rounding and the conversions, SELECT CASE picks the operation, and
' ON ERROR catches what the arithmetic refuses.
DEFDBL A-Z
DEF FNround (x, places) = INT(x * 10 ^ places + .5) / 10 ^ places
DEF FNcelsius (f) = (f - 32) * 5 / 9
DEF FNfact (n)
    r = 1
    FOR k = 2 TO n: r = r * k: NEXT
    FNfact = r
END DEF

ON ERROR GOTO Refused
CLS
PRINT "  #  Entry              Result"
PRINT STRING$(40, "-")
count% = 0: memory = 0
DO
    READ entry$
    IF entry$ = "END" THEN EXIT DO
    count% = count% + 1
    ok% = -1
    GOSUB Evaluate
    IF ok% THEN
        PRINT USING "### \               \ "; count%; entry$;
        IF ABS(result) >= 1E+09 THEN
            PRINT USING "##.####^^^^"; result
        ELSE
            PRINT USING "#########.###"; result
        END IF
    END IF
LOOP
PRINT STRING$(40, "-")
PRINT USING "Memory holds #####.##"; memory
END

Evaluate:
    ' split "a op b" at the blanks; a lone word is a command on the result
    first = INSTR(entry$, " ")
    IF first = 0 THEN
        SELECT CASE UCASE$(entry$)
            CASE "M+": memory = memory + result
            CASE "MR": result = memory
            CASE "MC": memory = 0
            CASE "SQR": result = SQR(result)
            CASE "FACT": result = FNfact(result)
            CASE ELSE: result = VAL(entry$)
        END SELECT
        RETURN
    END IF
    a = VAL(LEFT$(entry$, first - 1))
    rest$ = LTRIM$(MID$(entry$, first + 1))
    second = INSTR(rest$, " ")
    op$ = LEFT$(rest$, second - 1)
    b = VAL(MID$(rest$, second + 1))
    SELECT CASE op$
        CASE "+": result = a + b
        CASE "-": result = a - b
        CASE "*", "x": result = a * b
        CASE "/": result = a / b
        CASE "\": result = a \ b
        CASE "MOD": result = a MOD b
        CASE "^": result = a ^ b
        CASE "ROUND": result = FNround(a, b)
        CASE "F>C": result = FNround(FNcelsius(a), b)
        CASE ELSE
            PRINT USING "### \               \ "; count%; entry$;
            PRINT "unknown operator "; op$
            ok% = 0
    END SELECT
    RETURN

Refused:
    PRINT USING "### \               \ "; count%; entry$;
    SELECT CASE ERR
        CASE 11: PRINT "division by zero"
        CASE 5: PRINT "illegal function call"
        CASE 6: PRINT "overflow"
        CASE ELSE: PRINT "error"; ERR
    END SELECT
    ok% = 0
    RESUME NEXT

DATA "12 + 30", "7 / 2", "7 \ 2", "17 MOD 5", "2 ^ 10", M+
DATA "1 / 0", "3.14159 ROUND 2", "98.6 F>C 1", "5 % 3"
DATA 10, FACT, SQR, MR, "-9", SQR, "1E300 * 1E300", "2 ^ 40", "8 \ 0", END
