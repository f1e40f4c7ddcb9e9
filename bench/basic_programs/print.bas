' PRINT to the screen: 20,000 lines, scrolling.
DEFLNG A-Z
FOR i = 1 TO 20000
    PRINT "line"; i; "of the screen test"
NEXT
