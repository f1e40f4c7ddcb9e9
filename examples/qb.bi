' qb.bi - the register records and declarations for CALL INTERRUPT and
' CALL INTERRUPTX, the calls a program makes to the BIOS and to DOS.
'
' Include it with  '$INCLUDE: 'qb.bi'  : the name is found like any
' include, next to the program (or give its DOS path, C:\EXAMPLES\QB.BI).
'
' Fill inregs, call, read outregs. flags holds the processor flags after
' the call: bit 0 is carry (DOS sets it on failure, AX then holds the error
' code), bit 6 zero. In INTERRUPTX, ds and es of -1 stand for the program's
' own data segment (VARSEG of any simple variable).

TYPE RegType
    ax    AS INTEGER
    bx    AS INTEGER
    cx    AS INTEGER
    dx    AS INTEGER
    bp    AS INTEGER
    si    AS INTEGER
    di    AS INTEGER
    flags AS INTEGER
END TYPE

TYPE RegTypeX
    ax    AS INTEGER
    bx    AS INTEGER
    cx    AS INTEGER
    dx    AS INTEGER
    bp    AS INTEGER
    si    AS INTEGER
    di    AS INTEGER
    flags AS INTEGER
    ds    AS INTEGER
    es    AS INTEGER
END TYPE

DECLARE SUB INTERRUPT (intnum AS INTEGER, inregs AS RegType, outregs AS RegType)
DECLARE SUB INTERRUPTX (intnum AS INTEGER, inregs AS RegTypeX, outregs AS RegTypeX)
