' Run by chain_common.bas through CHAIN: the COMMON list takes its values
' by position. Run alone, everything starts at zero and no file is open.
COMMON SHARED n%, label$, sum#
PRINT "second:"; n%; label$; sum#; other
Show
ON ERROR GOTO closed
LINE INPUT #1, second$
PRINT "still open: "; LEFT$(second$, 12)
done:
END
closed: PRINT "no file open": RESUME done

SUB Show
    PRINT "shared:"; n%; label$
END SUB
