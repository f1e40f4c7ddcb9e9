' A small address book: entries from DATA go to a random-access file as
' records, one is changed in place, and the file is read back in full and
' through a FIELD of the same file.
DEFINT A-Z
TYPE Place
    town AS STRING * 10
    zip AS LONG
END TYPE
TYPE Entry
    nm AS STRING * 12
    phone AS STRING * 8
    home AS Place
    born AS INTEGER
END TYPE
DECLARE SUB Show (e AS Entry, n AS INTEGER)

DIM e AS Entry, book(1 TO 4) AS Entry
OPEN "ADDRESS.DAT" FOR RANDOM AS #1 LEN = LEN(e)
FOR i = 1 TO 4
    READ book(i).nm, book(i).phone, book(i).home.town, book(i).home.zip, book(i).born
    PUT #1, i, book(i)
NEXT
PRINT "record length"; LEN(e); "file"; LOF(1); "records"; LOF(1) \ LEN(e)

' Bea moved: change her record where it lies.
GET #1, 2, e
e.home.town = "Lakeside": e.home.zip = 40712
PUT #1, 2, e

FOR i = 1 TO LOF(1) \ LEN(e)
    GET #1, i, e
    Show e, i
NEXT

' The same bytes seen through a FIELD: each name and the birth year.
FIELD #1, 12 AS nm$, 8 AS phone$, 10 AS town$, 4 AS zip$, 2 AS born$
FOR i = 4 TO 1 STEP -1
    GET #1, i
    PRINT RTRIM$(nm$); CVI(born$);
NEXT
PRINT
CLOSE #1

DATA "Ann Archer", 555-0101, Hillbury, 10450, 1961
DATA "Bea Brook", 555-0199, Riverton, 20981, 1974
DATA "Cy Cole", 555-0123, Hillbury, 10450, 1958
DATA "Dee Dunn", 555-0142, Oakfield, 33012, 1990

SUB Show (e AS Entry, n AS INTEGER)
    PRINT n; e.nm; e.phone; " "; e.home.town; e.home.zip; e.born
END SUB
