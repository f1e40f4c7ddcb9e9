' Devices: a menu in a window that answers the arrow keys, Enter, Esc and
' the mouse (click an item); Quit asks Y or N. It shows the machine's equipment, the DOS
' version, extended and expanded memory, the lock keys (toggled with
' SETKBD), the first serial port, and beeps through the speaker.
'$INCLUDE: 'qblib.bi'
DEFINT A-Z
DECLARE SUB DrawMenu ()
DECLARE SUB Choose ()
DECLARE SUB Show (text$)
CONST items = 8, menuleft = 6, menutop = 4
DIM SHARED item$(1 TO items), shown$(1 TO 8), sel, done, normal, bright
item$(1) = "Equipment"
item$(2) = "DOS version"
item$(3) = "Memory"
item$(4) = "Caps Lock"
item$(5) = "Num Lock"
item$(6) = "Serial port"
item$(7) = "Beep"
item$(8) = "Quit"

CLS
CALL MAKEWINDOW(menuleft - 2, menutop - 1, menuleft + 16, menutop + items, " Devices ", 1, 2, 15, 1, 0)
CALL CALCATTR(15, 1, normal)
CALL CALCATTR(1, 7, bright)
CALL MAKEWINDOW(30, 3, 77, 12, " Result ", 0, 0, 14, 0, 0)
sel = 1
DrawMenu
CALL MMCHECK(buttons)
IF buttons > 0 THEN
    CALL MMCURSORON
    Show "Mouse with" + STR$(buttons) + " buttons"
ELSE
    Show "No mouse"
END IF
CALL CLRKBD

DO
    CALL KEYPRESS(waiting)
    IF waiting THEN
        CALL DOSINKEY(code, kind)
        IF kind = 2 THEN
            IF code = 72 THEN sel = sel - 1
            IF code = 80 THEN sel = sel + 1
            IF sel < 1 THEN sel = items
            IF sel > items THEN sel = 1
            DrawMenu
        END IF
        IF kind = 1 AND code = 13 THEN Choose
        IF kind = 1 AND code = 27 THEN done = -1
    END IF
    IF buttons > 0 THEN
        CALL MMCLICK(lefts, rights)
        IF lefts > 0 THEN
            ' The driver's text-mode points are 8 to a cell each way.
            CALL MMGETLOC(x, y)
            row = y \ 8 + 1: column = x \ 8 + 1
            IF column >= menuleft AND column < menuleft + 14 AND row >= menutop AND row < menutop + items THEN
                sel = row - menutop + 1
                DrawMenu
                Choose
            END IF
        END IF
    END IF
LOOP UNTIL done

CALL MMCURSOROFF
LOCATE 24, 1
PRINT "Goodbye.";

SUB Choose
    SELECT CASE sel
    CASE 1
        CALL EQUIPMENT(memory, printers, serials, game)
        Show "Memory" + STR$(memory) + " KB, printers" + STR$(printers) + ", serial" + STR$(serials) + ", game" + STR$(game)
    CASE 2
        CALL GETDOSV(major, minor)
        Show "DOS" + STR$(major) + "." + RIGHT$("0" + LTRIM$(STR$(minor)), 2)
    CASE 3
        CALL GETEXTM(extended)
        CALL GETLIMM(total, free)
        IF total = 0 THEN
            Show "Extended" + STR$(extended) + " KB, no expanded memory"
        ELSE
            Show "Extended" + STR$(extended) + " KB, expanded" + STR$(free) + " of" + STR$(total) + " pages free"
        END IF
    CASE 4, 5
        CALL GETKBD(insert, caps, num, scrl)
        IF sel = 4 THEN caps = NOT caps ELSE num = NOT num
        CALL SETKBD(insert, caps, num, scrl)
        CALL GETKBD(insert, caps, num, scrl)
        Show "Insert" + STR$(insert) + ", Caps" + STR$(caps) + ", Num" + STR$(num) + ", Scroll" + STR$(scrl)
    CASE 6
        port = 1
        CALL SETCOMM(port, 5, 0, 8, 1)
        IF port = 0 THEN
            Show "COM1 is not fitted"
        ELSE
            CALL DTR(1, -1)
            CALL CARRIER(1, carrier)
            IF carrier THEN Show "COM1 9600 8N1, carrier on" ELSE Show "COM1 9600 8N1, no carrier"
        END IF
    CASE 7
        ' Timer channel 2 at 880 Hz (1193182 / 1356), then the speaker for
        ' three ticks of the clock.
        OUT &H43, &HB6: OUT &H42, 1356 AND 255: OUT &H42, 1356 \ 256
        CALL SPEAKER(-1)
        CALL DELAY18TH(3)
        CALL SPEAKER(0)
        Show "Beep"
    CASE 8
        ' GETKEY takes only a listed key, a lower-case letter as its capital.
        Show "Quit? Y/N"
        answer$ = SPACE$(2)
        CALL GETKEY("YN", answer$)
        IF LEFT$(answer$, 1) = "Y" THEN done = -1 ELSE Show "Staying"
    END SELECT
END SUB

SUB DrawMenu
    FOR i = 1 TO items
        IF i = sel THEN attr = bright ELSE attr = normal
        text$ = " " + item$(i) + SPACE$(13 - LEN(item$(i)))
        CALL XQPRINT(text$, menutop + i - 1, menuleft, attr, 0)
    NEXT
END SUB

SUB Show (text$)
    ' The newest line at the bottom of the result window, older ones above.
    FOR i = 1 TO 7: shown$(i) = shown$(i + 1): NEXT
    shown$(8) = text$
    FOR i = 1 TO 8
        CALL QPRINT(LEFT$(shown$(i) + SPACE$(46), 46), 3 + i, 31)
    NEXT
END SUB
