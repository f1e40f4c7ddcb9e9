' CAVE.BAS - a small text adventure. The rooms, their exits and the
' objects come from DATA; the player types two-word commands.
DEFINT A-Z
CONST Rooms = 4, Things = 3
TYPE RoomType
    title AS STRING * 16
    exits AS STRING * 4        ' room reached going N, S, E, W (0 = wall)
END TYPE
DIM SHARED room(1 TO Rooms) AS RoomType, about$(1 TO Rooms)
DIM SHARED thing$(1 TO Things), place(1 TO Things)
DECLARE SUB Describe (r AS INTEGER)
DECLARE FUNCTION Word$ (text$, n AS INTEGER)

FOR i = 1 TO Rooms
    READ room(i).title, room(i).exits, about$(i)
NEXT
FOR i = 1 TO Things
    READ thing$(i), place(i)
NEXT

here = 1: moves = 0
Describe here
DO
    LINE INPUT "> "; cmd$
    verb$ = UCASE$(Word$(cmd$, 1)): noun$ = LCASE$(Word$(cmd$, 2))
    moves = moves + 1
    SELECT CASE verb$
        CASE "N", "S", "E", "W", "GO"
            IF verb$ = "GO" THEN verb$ = UCASE$(LEFT$(noun$, 1))
            d = INSTR("NSEW", verb$)
            IF d = 0 THEN PRINT "Which way?": GOTO NextTurn
            dest = VAL(MID$(room(here).exits, d, 1))
            IF dest = 0 THEN
                PRINT "You can't go that way."
            ELSEIF dest = 4 AND place(1) <> 0 THEN
                PRINT "It is too dark to go on without a light."
            ELSE
                here = dest: Describe here
            END IF
        CASE "TAKE", "GET"
            GOSUB FindThing
            IF t = 0 THEN
                PRINT "There is no "; noun$; " here."
            ELSE
                place(t) = 0: PRINT "Taken: "; thing$(t)
            END IF
        CASE "LOOK": Describe here
        CASE "INV", "I"
            PRINT "You carry:";
            n = 0
            FOR t = 1 TO Things
                IF place(t) = 0 THEN PRINT " "; thing$(t); : n = n + 1
            NEXT
            IF n = 0 THEN PRINT " nothing" ELSE PRINT
        CASE "QUIT": EXIT DO
        CASE ELSE: PRINT "I don't know how to "; LCASE$(verb$); "."
    END SELECT
    IF here = 4 AND place(3) = 0 THEN PRINT "You found the way out with the map!": EXIT DO
NextTurn:
LOOP
PRINT USING "Moves: ###"; moves
END

FindThing:
    t = 0
    FOR k = 1 TO Things
        IF thing$(k) = noun$ AND place(k) = here THEN t = k
    NEXT
    RETURN

' title, exits N S E W, description
DATA "Entrance", "0200", "A cold wind blows from a crack to the south."
DATA "Hall", "1034", "Pillars vanish into the dark. Passages lead east and west."
DATA "Store room", "0002", "Shelves of rotten crates."
DATA "Deep cave", "0020", "Water drips somewhere far below."
' objects: name, room
DATA lamp, 3, rope, 2, map, 4

SUB Describe (r AS INTEGER)
    PRINT "-- "; RTRIM$(room(r).title); " --"
    PRINT about$(r)
    FOR t = 1 TO Things
        IF place(t) = r THEN PRINT "You see a "; thing$(t); "."
    NEXT
END SUB

FUNCTION Word$ (text$, n AS INTEGER)
    s$ = LTRIM$(RTRIM$(text$)) + " "
    FOR k = 1 TO n - 1
        s$ = LTRIM$(MID$(s$, INSTR(s$, " ") + 1))
    NEXT
    p = INSTR(s$, " ")
    IF p > 0 THEN Word$ = LEFT$(s$, p - 1)
END FUNCTION
