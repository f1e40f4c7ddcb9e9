s = 0: y = 1
FOR i = 1 TO 3000000
    d = i
    s = s + 1 / (d * d)
    y = y * 0.999999 + 0.5 / d
NEXT i
PRINT INT(s * 100000); INT(y * 1000)
SYSTEM
