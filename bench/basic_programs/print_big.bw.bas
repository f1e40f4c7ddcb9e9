FOR i = 1 TO 200000
    PRINT "line"; i; " of the screen test"
NEXT i
SYSTEM
