' DOUBLE arithmetic: the sum of 1/d^2 and a damped recurrence, 3,000,000 passes.
DEFLNG A-Z
s# = 0: y# = 1
FOR i = 1 TO 3000000
    d# = i
    s# = s# + 1# / (d# * d#)
    y# = y# * 0.999999# + 0.5# / d#
NEXT
PRINT INT(s# * 100000); INT(y# * 1000)
