10 REM bwbasic's FUNCTION cannot recurse: GOSUB with an explicit stack
20 DIM sn(50), sr(50)
30 sp = 0
40 n = 29: GOSUB 100
50 PRINT r
60 SYSTEM
100 IF n < 2 THEN r = n: RETURN
110 sp = sp + 1: sn(sp) = n
120 n = n - 1: GOSUB 100
130 sr(sp) = r
140 n = sn(sp) - 2: GOSUB 100
150 r = sr(sp) + r
160 sp = sp - 1
170 RETURN
