s = 0
FOR i = 1 TO 10000000
    s = s + i MOD 7
NEXT i
PRINT s
SYSTEM
