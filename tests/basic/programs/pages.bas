' Builds a report on a page behind the display, then shows it: a title
' kept above a scrolling VIEW PRINT area, a copy of the page, and the
' characters read back with SCREEN().
SCREEN 0, , 1, 0
COLOR 15, 1
PRINT "Report"
COLOR 7, 0
VIEW PRINT 3 TO 6
FOR i = 1 TO 7
    PRINT "line"; i
NEXT
VIEW PRINT
PCOPY 1, 2
SCREEN 0, , 2, 2
LOCATE 10, 1
FOR c = 1 TO 6
    t$ = t$ + CHR$(SCREEN(1, c))
NEXT
PRINT "title "; t$; " in colour"; SCREEN(1, 1, 1)
DEF SEG = &H40: PRINT "shown page"; PEEK(&H62)
