' Quick print: text straight into the video buffer, with and without colour.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
CALL QPRINT("QPRINT keeps the colours already on the screen", 2, 5)
FOR row = 4 TO 10
    CALL CALCATTR(row - 3, 0, attr)
    CALL XQPRINT("XQPRINT row" + STR$(row) + " in colour" + STR$(row - 3), row, 5, attr, 0)
NEXT
LOCATE 12, 1
PRINT "BASIC's PRINT continues below, on the same screen."
