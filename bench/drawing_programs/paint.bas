' Ten PAINTs of the whole 320 x 200 screen of SCREEN 13 (yabasic has no
' flood fill to set beside it).
SCREEN 13
FOR k% = 1 TO 10: PAINT (160, 100), k% MOD 2 + 1, 3: NEXT
SCREEN 0: PRINT "done"
