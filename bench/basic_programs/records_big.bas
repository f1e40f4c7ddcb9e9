' Records: 20,000 records of a TYPE written with PUT to a random-access file,
' then read back with GET in reverse order, five passes.
TYPE Item
    id AS LONG
    qty AS INTEGER
    label AS STRING * 10
END TYPE
DEFLNG A-Z
DIM r AS Item
OPEN "ITEMS.DAT" FOR RANDOM AS #1 LEN = LEN(r)
FOR i = 1 TO 20000
    r.id = i: r.qty = i MOD 50: r.label = "item" + CHR$(48 + i MOD 10)
    PUT #1, i, r
NEXT
total = 0: found = 0
FOR pass = 1 TO 5
    FOR i = 20000 TO 1 STEP -1
        GET #1, i, r
        total = total + r.qty + r.id MOD 7
        IF MID$(r.label, 5, 1) = "7" THEN found = found + 1
    NEXT
NEXT
CLOSE #1
PRINT total; found
