' Copy a rectangle of the screen elsewhere, then open and close a gap in a line.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
DIM block(99)
CLS
PRINT "+------+"
PRINT "| BOX  |"
PRINT "+------+"
CALL GETSCREEN(block(0), 1, 1, 3, 8, 0, 0)
CALL PUTSCREEN(block(0), 1, 20, 3, 27, 0, 0)
LOCATE 5, 1: PRINT "ABCDEF"
CALL INSCHR(5, 3)
LOCATE 6, 1: PRINT "ABCDEF"
CALL DELCHR(6, 3)
LOCATE 8, 1
