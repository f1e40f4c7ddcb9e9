' Dates packed into one INTEGER, and back into text and month names.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
CALL DATE2INT(7, 4, 1990, packed)
PRINT "July 4, 1990 packs into the INTEGER"; packed
text$ = SPACE$(8)
CALL DATEN2S(7, 4, 1990, text$)
PRINT "As text: "; text$
FOR m = 1 TO 12
    nm$ = SPACE$(9)
    CALL MONTH(nm$, length, m)
    PRINT LEFT$(nm$, 3); " ";
NEXT
PRINT
