' TIDY.BAS - tidies a folder of notes: backs them up into a folder of
' their own, renames and deletes with wildcards, and traps each DOS error
' it expects along the way.
DEFINT A-Z
DECLARE SUB MakeFile (f$, text$)
DECLARE SUB CopyFile (from$, to$)
DECLARE SUB Listing (spec$)
DIM SHARED failed

ON ERROR GOTO Oops
CLS
MKDIR "NOTES"
CHDIR "NOTES"
MakeFile "MONDAY.TXT", "buy milk"
MakeFile "TUESDAY.TXT", "call the bank" + CHR$(13) + CHR$(10) + "pay the rent"
MakeFile "OLD1.BAK", "x"
MakeFile "OLD2.BAK", "yy"
MKDIR "ARCHIVE"
Listing "*.*"

PRINT "Backing up:";
RESTORE Notes
DO
    READ f$
    IF f$ = "" THEN EXIT DO
    CopyFile f$, "ARCHIVE\" + f$
    OPEN "ARCHIVE\" + f$ FOR INPUT AS #1
    PRINT " "; f$; LOF(1);
    CLOSE #1
LOOP
PRINT

PRINT "Rename MONDAY.TXT to TUESDAY.TXT:";
failed = 0: NAME "MONDAY.TXT" AS "TUESDAY.TXT": GOSUB Report
PRINT "Rename MONDAY.TXT to MON.TXT:";
failed = 0: NAME "MONDAY.TXT" AS "MON.TXT": GOSUB Report
PRINT "Rename MONDAY.TXT to MON2.TXT:";
failed = 0: NAME "MONDAY.TXT" AS "MON2.TXT": GOSUB Report
PRINT "Remove the backups *.BAK:";
failed = 0: KILL "*.BAK": GOSUB Report
PRINT "Again:";
failed = 0: KILL "*.BAK": GOSUB Report
PRINT "Remove ARCHIVE while it holds files:";
failed = 0: RMDIR "ARCHIVE": GOSUB Report
CHDIR "ARCHIVE"
Listing "*.TXT"
CHDIR ".."
PRINT "Empty ARCHIVE and remove it:";
failed = 0: KILL "ARCHIVE\*.*": RMDIR "ARCHIVE": GOSUB Report
Listing "*.*"
END

Report:
    IF NOT failed THEN PRINT " done"
    RETURN

Notes:
DATA MONDAY.TXT, TUESDAY.TXT, ""

Oops:
    failed = -1
    SELECT CASE ERR
        CASE 53: PRINT " no such file"
        CASE 58: PRINT " that name is taken"
        CASE 75: PRINT " not allowed"
        CASE ELSE: PRINT " error"; ERR
    END SELECT
    RESUME NEXT

SUB CopyFile (from$, to$)
    OPEN from$ FOR INPUT AS #1
    OPEN to$ FOR OUTPUT AS #2
    DO UNTIL EOF(1)
        LINE INPUT #1, l$
        PRINT #2, l$
    LOOP
    CLOSE #1, #2
END SUB

' FILES lists the folder. The free space it ends with depends on the disk
' the drive is on, so that last line is written over.
SUB Listing (spec$)
    FILES spec$
    LOCATE CSRLIN - 1, 1
    PRINT SPACE$(40);
    LOCATE , 1
    PRINT "(free space not shown)"
END SUB

SUB MakeFile (f$, text$)
    OPEN f$ FOR OUTPUT AS #1
    PRINT #1, text$
    CLOSE #1
END SUB
