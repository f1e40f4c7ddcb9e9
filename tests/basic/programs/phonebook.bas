' PHONEBOOK.BAS - a menu-driven phone list kept in a sequential file.
' Error trapping tells a missing file from a real fault.
DEFINT A-Z
DECLARE SUB AddEntry ()
DECLARE SUB ListEntries ()
DECLARE SUB FindEntry ()
DECLARE FUNCTION Menu% ()
CONST FileName$ = "PHONES.TXT"
DIM SHARED missing

ON ERROR GOTO FileTrouble
CLS
DO
    choice = Menu%
    SELECT CASE choice
        CASE 1: AddEntry
        CASE 2: ListEntries
        CASE 3: FindEntry
        CASE 4: EXIT DO
        CASE ELSE: PRINT "Pick 1 to 4"
    END SELECT
LOOP
PRINT "Goodbye"
END

FileTrouble:
    IF ERR = 53 THEN
        missing = -1
        RESUME NEXT
    END IF
    PRINT "Error"; ERR
    RESUME NEXT

SUB AddEntry
    LINE INPUT "Name: "; n$
    IF LEN(n$) = 0 THEN EXIT SUB
    INPUT "Phone"; p$
    f = FREEFILE
    OPEN FileName$ FOR APPEND AS #f
    WRITE #f, n$, p$
    CLOSE #f
    PRINT "Added "; n$
END SUB

SUB FindEntry
    LINE INPUT "Find: "; want$
    missing = 0
    OPEN FileName$ FOR INPUT AS #1
    IF missing THEN PRINT "No phone list yet": EXIT SUB
    found = 0
    DO WHILE NOT EOF(1)
        INPUT #1, n$, p$
        IF INSTR(UCASE$(n$), UCASE$(want$)) THEN
            PRINT n$; " - "; p$
            found = found + 1
        END IF
    LOOP
    CLOSE #1
    IF found = 0 THEN PRINT "Nobody called "; want$
END SUB

SUB ListEntries
    missing = 0
    OPEN FileName$ FOR INPUT AS #1
    IF missing THEN PRINT "No phone list yet": EXIT SUB
    count = 0
    PRINT "Name"; TAB(22); "Phone"
    DO UNTIL EOF(1)
        INPUT #1, n$, p$
        count = count + 1
        PRINT LEFT$(n$, 20); TAB(22); p$
    LOOP
    PRINT count; "entries,"; LOF(1); "bytes"
    CLOSE #1
END SUB

FUNCTION Menu%
    PRINT "1 Add  2 List  3 Find  4 Quit";
    DO
        k$ = INKEY$
    LOOP WHILE k$ = ""
    PRINT " "; k$
    Menu% = VAL(k$)
END FUNCTION
