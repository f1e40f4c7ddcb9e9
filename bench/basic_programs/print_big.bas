' PRINT to the screen: 200,000 lines, scrolling.
DEFLNG A-Z
FOR i = 1 TO 200000
    PRINT "line"; i; "of the screen test"
NEXT
