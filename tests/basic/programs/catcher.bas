' CATCHER.BAS - catch the falling stars in the basket. The arrow keys move
' the basket; ON TIMER counts the seconds of the game; SOUND tells a catch
' from a miss. A frame lasts one tick of the clock (and a SOUND's ticks).
DEFINT A-Z
CONST Ground = 20, GameSeconds = 6
DECLARE SUB DrawBasket (x AS INTEGER)

CLS
PRINT "STAR CATCHER"; TAB(60); "Time:"; GameSeconds; " Score: 0"
LOCATE Ground + 1, 1: PRINT STRING$(80, 196);
basket = 40: DrawBasket basket
READ starX: starY = 2
secs = 0: score = 0: missed = 0
' start on a tick of the clock, so every frame is a whole tick
t! = TIMER
DO: LOOP WHILE TIMER = t!
ON TIMER(1) GOSUB Tick
TIMER ON
DO
    k$ = INKEY$
    SELECT CASE k$
        CASE CHR$(0) + "K": IF basket > 2 THEN basket = basket - 1: DrawBasket basket
        CASE CHR$(0) + "M": IF basket < 79 THEN basket = basket + 1: DrawBasket basket
        CASE CHR$(27): EXIT DO
    END SELECT
    ' the star falls one row a frame
    LOCATE starY, starX: PRINT " ";
    starY = starY + 1
    IF starY = Ground THEN
        IF ABS(starX - basket) <= 1 THEN
            score = score + 1: SOUND 880, 1
        ELSE
            missed = missed + 1: SOUND 110, 2
        END IF
        LOCATE 1, 60: PRINT "Time:"; GameSeconds - secs; " Score:"; score
        READ starX: starY = 2
    END IF
    LOCATE starY, starX: PRINT "*";
    t! = TIMER
    DO: LOOP WHILE TIMER = t!
LOOP UNTIL secs >= GameSeconds
TIMER OFF
LOCATE 10, 30: PRINT "G A M E   O V E R"
LOCATE 12, 30: PRINT USING "Caught ## of ##"; score; score + missed
END

Tick:
    secs = secs + 1
    LOCATE 1, 60: PRINT "Time:"; GameSeconds - secs; " Score:"; score
    RETURN

DATA 40, 34, 50, 45, 20, 60

SUB DrawBasket (x AS INTEGER)
    LOCATE Ground, 1: PRINT SPACE$(80);
    LOCATE Ground, x - 1: PRINT "\_/";
END SUB
