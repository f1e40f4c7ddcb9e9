' A SELECT CASE state machine: 2000000 pseudo-random symbols (letter, digit,
' blank, mark) read as words, numbers and gaps.
DEFLNG A-Z
x = 7: state = 0
FOR i = 1 TO 2000000
    x = (x * 1103 + 12345) MOD 65536
    c = (x \ 256) MOD 4
    SELECT CASE state
    CASE 0
        SELECT CASE c
        CASE 0: state = 1: words = words + 1
        CASE 1: state = 2: numbers = numbers + 1
        CASE ELSE: gaps = gaps + 1
        END SELECT
    CASE 1
        SELECT CASE c
        CASE 2, 3: state = 0: gaps = gaps + 1
        END SELECT
    CASE ELSE
        SELECT CASE c
        CASE 0: state = 1: words = words + 1
        CASE 2 TO 3: state = 0: gaps = gaps + 1
        END SELECT
    END SELECT
NEXT
PRINT words; numbers; gaps
