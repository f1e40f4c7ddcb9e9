FOR i = 1 TO 20000
    PRINT "line"; i; " of the screen test"
NEXT i
SYSTEM
