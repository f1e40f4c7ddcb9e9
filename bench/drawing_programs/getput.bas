' 10,000 pairs of GET and PUT of a 32 x 32 picture in SCREEN 13.
SCREEN 13
DIM s%(520)
LINE (0, 50)-(319, 81), 4, BF
FOR i% = 1 TO 10000: x% = i% MOD 280
    GET (x%, 50)-(x% + 31, 81), s%: PUT (x% + 1, 100), s%, PSET
NEXT
SCREEN 0: PRINT "done"
