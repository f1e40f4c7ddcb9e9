' Strings changed in place: the routines never change a string's length.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
t$ = "   QuickBASIC strings   "
CALL STRIPBLANKS(t$, 3, n)
PRINT "Stripped: ["; LEFT$(t$, n); "] length"; n
u$ = LEFT$(t$, n)
CALL UPCASE(u$): PRINT "Upper case: "; u$
CALL REVERSE(u$): PRINT "Reversed: "; u$
name$ = "Robert": code$ = SPACE$(LEN(name$))
CALL SOUNDEX(name$, code$, digits)
PRINT "Soundex of "; name$; ": "; LEFT$(code$, digits)
d$ = SPACE$(16)
CALL DEC2ANY(2024, 2, d$, count)
PRINT "2024 in base 2: "; RIGHT$(d$, count)
CALL CRC("123456789", hi, lo)
PRINT "CRC of 123456789: "; HEX$(hi * 256& + lo)
CALL TINSTR("Room 101", 2, p)
PRINT "First digit of 'Room 101' at position"; p
CALL EXTRACT("red,green,blue", ",", 2, p, l)
PRINT "Field 2 of red,green,blue: "; MID$("red,green,blue", p, l)
s$ = "Name:" + SPACE$(20) + "Value"
CALL BSQ(s$, n)
PRINT "Squeezing blanks packs"; LEN(s$); "characters into"; n
