OPEN "bench.dat" FOR OUTPUT AS #1
FOR i = 1 TO 200000
    PRINT #1, i MOD 100
NEXT i
CLOSE #1
OPEN "bench.dat" FOR INPUT AS #1
n = 0: t = 0
DO WHILE NOT EOF(1)
    INPUT #1, v
    n = n + 1: t = t + v
LOOP
CLOSE #1
OPEN "bench.dat" FOR INPUT AS #1
t2 = 0
DO WHILE NOT EOF(1)
    LINE INPUT #1, l$
    t2 = t2 + VAL(l$)
LOOP
CLOSE #1
PRINT n; t; t2
SYSTEM
