' A pop-up window with a title and a shadow, and text printed inside it.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
FOR i = 1 TO 22: PRINT STRING$(79, 176): NEXT
CALL MAKEWINDOW(20, 6, 60, 12, " Message ", 1, 2, 15, 1, 0)
CALL CALCATTR(14, 1, attr)
CALL XQPRINT("Windows are drawn by one CALL.", 8, 25, attr, 0)
CALL XQPRINT("Frame, title and shadow included.", 10, 25, attr, 0)
LOCATE 23, 1
