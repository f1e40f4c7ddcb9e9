' PAYSLIP.BAS - prints the pay slips PAYROLL.BAS worked out, from what
' CHAIN passed in COMMON (by position: the names here are its own). Run
' alone, it has nothing to print.
DEFINT A-Z
TYPE Header
    firm AS STRING * 20
    wk AS INTEGER
    factor AS SINGLE
END TYPE
COMMON SHARED h AS Header, count, names$(), hrs!(), amount#()
COMMON SHARED tag AS STRING * 3
DECLARE SUB Slip (k AS INTEGER)

IF count = 0 THEN PRINT "No payroll: run PAYROLL.BAS": END
PRINT RTRIM$(h.firm); " - slips "; tag; UBOUND(names$); "of"; count
FOR k = 1 TO count
    Slip k
    total# = total# + amount#(k)
NEXT
PRINT USING "Total paid: $$#,###.##"; total#

SUB Slip (k AS INTEGER)
    PRINT USING "\        \ ##.# h + ##.# h at x#.# = $$###.##"; names$(k); hrs!(k, 1); hrs!(k, 2); h.factor; amount#(k)
END SUB
