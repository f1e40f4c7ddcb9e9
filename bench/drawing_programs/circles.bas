' 10,000 circles of radii 5 to 94 in SCREEN 13, each in a colour of its own.
SCREEN 13
FOR i% = 1 TO 10000: CIRCLE (160, 100), i% MOD 90 + 5, i% MOD 255 + 1: NEXT
SCREEN 0: PRINT "done"
