' Background music while the program works: PLAY(0) tells how many notes
' wait, ON PLAY refills the queue when it runs low, and a loop that waits
' for the music to end sees the notes go by on the machine clock.
ON PLAY(2) GOSUB Refill
PLAY ON
tune$ = "CDEFG"
PLAY "MB T180 L8 O3 X" + VARPTR$(tune$)
PRINT "waiting at first:"; PLAY(0)
DO
    n = n + 1
LOOP UNTIL PLAY(0) = 0
PLAY OFF
PRINT "refills:"; refills
PRINT "the last note sounds:"; PLAY(0); n > 1
END

Refill:
    refills = refills + 1
    IF refills < 3 THEN PLAY "X" + VARPTR$(tune$)
    RETURN
