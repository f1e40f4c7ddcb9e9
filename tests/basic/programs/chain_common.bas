' CHAIN runs chained.bas with the COMMON variables passed by position and
' type (the names need not match); the others start afresh there, and the
' open file stays open.
COMMON SHARED count%, title$
COMMON total#
count% = 3: title$ = "passed on": total# = 2.5
other = 7
OPEN "CHAINED.BAS" FOR INPUT AS #1
LINE INPUT #1, first$
PRINT "first:"; count%; title$; total#; other; LEFT$(first$, 12)
CHAIN "chained"
PRINT "not reached"
