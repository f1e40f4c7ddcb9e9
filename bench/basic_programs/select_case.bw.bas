x = 7: state = 0: words = 0: numbers = 0: gaps = 0
FOR i = 1 TO 200000
    x = (x * 1103 + 12345) MOD 65536
    c = INT(x / 256) MOD 4
    SELECT CASE state
    CASE 0
        IF c = 0 THEN words = words + 1
        IF c = 1 THEN numbers = numbers + 1
        IF c >= 2 THEN gaps = gaps + 1
        IF c = 0 THEN state = 1
        IF c = 1 THEN state = 2
    CASE 1
        IF c >= 2 THEN state = 0: gaps = gaps + 1
    CASE ELSE
        IF c = 0 THEN state = 1: words = words + 1
        IF c >= 2 THEN state = 0: gaps = gaps + 1
    END SELECT
NEXT i
PRINT words; numbers; gaps
SYSTEM
