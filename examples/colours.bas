' Colour attributes: compose them, then recolour the whole screen at once.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
CALL CALCATTR(14, 1, yellowonblue)
CALL CALCATTR(15, 4, whiteonred)
PRINT "Yellow on blue is attribute"; yellowonblue; "- white on red is"; whiteonred
PRINT "Every cell in grey on black (attribute 7) turns yellow on blue:"
CALL RECOLOR(7, yellowonblue)
PRINT "...and new text is printed in BASIC's own colour again."
