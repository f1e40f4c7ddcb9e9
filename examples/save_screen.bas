' Screen save and restore: 4000 bytes of screen kept in an INTEGER array.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
DIM image(1999)
CLS
PRINT "This is the screen before."
CALL SCRSAVE(VARPTR(image(0)))
CLS
PRINT "A different screen, for a moment."
CALL SCRREST(VARPTR(image(0)))
LOCATE 3, 1
PRINT "Restored: the first cell holds "; CHR$(image(0) AND 255); " with attribute"; image(0) \ 256
