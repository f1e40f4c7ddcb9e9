' STAFF.BAS - keeps the staff list in a random-access file of records,
' sorts it by department and salary with a Shell sort of the records in
' memory, writes the sorted file and prints it back, a department a block.
DEFINT A-Z
TYPE Employee
    nm AS STRING * 14
    dept AS STRING * 6
    salary AS LONG
    started AS INTEGER
END TYPE
DECLARE SUB ShellSort (list() AS Employee, n AS INTEGER)
DECLARE FUNCTION Before% (a AS Employee, b AS Employee)

DIM e AS Employee
OPEN "STAFF.DAT" FOR RANDOM AS #1 LEN = LEN(e)
n = 0
DO
    READ e.nm
    IF RTRIM$(e.nm) = "*" THEN EXIT DO
    READ e.dept, e.salary, e.started
    n = n + 1
    PUT #1, n, e
LOOP
PRINT "Records:"; LOF(1) \ LEN(e); "of"; LEN(e); "bytes"

' read the file into an array, sort it, and write it out again
DIM staff(1 TO n) AS Employee
FOR i = 1 TO n: GET #1, i, staff(i): NEXT
CLOSE #1
ShellSort staff(), n
OPEN "SORTED.DAT" FOR RANDOM AS #2 LEN = LEN(e)
FOR i = 1 TO n: PUT #2, , staff(i): NEXT
CLOSE #2

' print the sorted file, reading it record by record
OPEN "SORTED.DAT" FOR RANDOM AS #1 LEN = LEN(e)
last$ = "": count = 0
GET #1, , e
DO UNTIL EOF(1)
    count = count + 1
    IF e.dept <> last$ THEN
        IF last$ <> "" THEN PRINT USING "       total &: $$###,###"; RTRIM$(last$); total&
        PRINT : PRINT UCASE$(e.dept)
        last$ = e.dept: total& = 0
    END IF
    total& = total& + e.salary
    PRINT USING "  \            \ $$##,### since ####"; e.nm; e.salary; e.started
    GET #1, , e
LOOP
PRINT USING "       total &: $$###,###"; RTRIM$(last$); total&
PRINT "Printed"; count; "records"
CLOSE #1

DATA "Wong, Ellen", Sales, 41000, 1985
DATA "Baker, Tom", Stores, 23500, 1979
DATA "Adams, Ruth", Sales, 52500, 1981
DATA "Ortiz, Luis", Office, 31250, 1987
DATA "Cole, Amy", Stores, 26800, 1983
DATA "Dunn, Pat", Sales, 41000, 1976
DATA *

' Records in order of department, then the higher salary first, then
' the name.
FUNCTION Before% (a AS Employee, b AS Employee)
    IF a.dept <> b.dept THEN Before% = a.dept < b.dept: EXIT FUNCTION
    IF a.salary <> b.salary THEN Before% = a.salary > b.salary: EXIT FUNCTION
    Before% = a.nm < b.nm
END FUNCTION

SUB ShellSort (list() AS Employee, n AS INTEGER)
    gap = n \ 2
    DO WHILE gap > 0
        DO
            swapped = 0
            FOR i = LBOUND(list) TO UBOUND(list) - gap
                IF Before%(list(i + gap), list(i)) THEN
                    SWAP list(i), list(i + gap)
                    swapped = -1
                END IF
            NEXT
        LOOP WHILE swapped
        gap = gap \ 2
    LOOP
END SUB
