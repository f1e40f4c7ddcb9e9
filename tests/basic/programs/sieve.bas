' The primes below 15000 by the sieve, in one INTEGER array.
DEFINT A-Z
DIM composite(15000) AS INTEGER
FOR i = 2 TO 122
    IF composite(i) = 0 THEN
        FOR j = i * i TO 15000 STEP i: composite(j) = -1: NEXT
    END IF
NEXT
count = 0: last = 0
FOR i = 2 TO 15000
    IF NOT composite(i) THEN count = count + 1: last = i
NEXT
PRINT count; "primes, the last"; last
