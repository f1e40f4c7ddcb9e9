' A menu driven by function keys: F1 help and F10 quit are trapped, the
' arrows move a marker, F2 types its soft key text into the INPUT.
KEY 1, "Help": KEY 2, "Bob" + CHR$(13): KEY 10, "Quit"
KEY ON
ON KEY(1) GOSUB Help
ON KEY(10) GOSUB Quit
ON KEY(12) GOSUB GoLeft
ON KEY(13) GOSUB GoRight
x = 10
INPUT "Name"; n$
PRINT "Hello, "; n$
KEY(1) ON: KEY(10) ON: KEY(12) ON: KEY(13) ON
LOCATE 5, x: PRINT "*";
DO
LOOP UNTIL done
LOCATE 7, 1: PRINT "marker at"; x
END

Help: LOCATE 3, 1: PRINT "F1 help, arrows move, F10 quits": RETURN
GoLeft: LOCATE 5, x: PRINT " ";: x = x - 1: LOCATE 5, x: PRINT "*";: RETURN
GoRight: LOCATE 5, x: PRINT " ";: x = x + 1: LOCATE 5, x: PRINT "*";: RETURN
Quit: done = -1: RETURN
