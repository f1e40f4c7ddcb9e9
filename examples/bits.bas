' Bits and INTEGER arrays: shifts, bit fields and filling an array.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
CLS
v = 1: CALL SHIFTL(v, 10): PRINT "1 shifted left by 10:"; v
v = -1: CALL SHIFTR(v, 12): PRINT "&HFFFF shifted right by 12:"; v
DIM fields(3)
FOR f = 0 TO 7
    CALL WRITEBITF(VARPTR(fields(0)), f, 3, f)
NEXT
PRINT "Eight 3-bit fields:";
FOR f = 7 TO 0 STEP -1
    w = 3: CALL READBITF(VARPTR(fields(0)), f, w, value)
    PRINT value;
NEXT
PRINT
DIM a(9)
CALL SETMATI(VARPTR(a(0)), 10, 42)
PRINT "SETMATI filled the array:"; a(0); a(9)
