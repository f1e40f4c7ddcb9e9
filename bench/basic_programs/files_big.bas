' Files: 200,000 numbers written with PRINT #, read back with INPUT # and
' again with LINE INPUT #. (bench.sh runs each program in a directory of its own.)
DEFLNG A-Z
OPEN "BENCH.DAT" FOR OUTPUT AS #1
FOR i = 1 TO 200000
    PRINT #1, i MOD 100
NEXT
CLOSE #1
OPEN "BENCH.DAT" FOR INPUT AS #1
n = 0: t = 0
DO WHILE NOT EOF(1)
    INPUT #1, v
    n = n + 1: t = t + v
LOOP
CLOSE #1
OPEN "BENCH.DAT" FOR INPUT AS #1
t2 = 0
DO WHILE NOT EOF(1)
    LINE INPUT #1, l$
    t2 = t2 + VAL(l$)
LOOP
CLOSE #1
PRINT n; t; t2
