' PAYROLL.BAS - works out the week's pay and CHAINs PAYSLIP.BAS to print
' the slips. The figures go across in COMMON: a record, a fixed-length
' string, and the arrays, which CHAIN hands on with their bounds.
DEFINT A-Z
TYPE PayInfo
    company AS STRING * 20
    week AS INTEGER
    rate AS SINGLE              ' overtime pays rate times the wage
END TYPE
COMMON SHARED info AS PayInfo, n, who$(), hours!(), pay#()
COMMON SHARED code AS STRING * 3

READ info.company, info.week, info.rate, n
DIM who$(1 TO n), hours!(1 TO n, 1 TO 2), pay#(1 TO n)
FOR i = 1 TO n
    READ who$(i), wage!, worked!
    normal! = worked!: over! = 0
    IF worked! > 40 THEN normal! = 40: over! = worked! - 40
    hours!(i, 1) = normal!: hours!(i, 2) = over!
    pay#(i) = normal! * wage! + over! * wage! * info.rate
NEXT
code = "W" + LTRIM$(STR$(info.week))
PRINT "Payroll for week"; info.week; "worked out for"; n; "people"
CHAIN "PAYSLIP"
PRINT "not reached"

DATA "Acme Tools", 12, 1.5, 3
DATA Ann, 12.5, 38, Bob, 10, 45, Cy, 14, 40.5
