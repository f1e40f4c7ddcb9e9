' 100 000 points in SCREEN 13, one a pass of the loop; ten rounds.
DEFLNG A-Z
SCREEN 13
FOR k = 1 TO 10
FOR i = 0 TO 99999: PSET (i MOD 320, (i \ 320) MOD 200), 15: NEXT
NEXT
