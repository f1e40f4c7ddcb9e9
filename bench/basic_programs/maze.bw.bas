10 REM bwbasic's FUNCTION cannot recurse: the walk with a stack of its own,
20 REM each frame's cell and the next direction to try (0: entering it)
30 DIM m(20, 20), seen(20, 20), sr(500), sc(500), sd(500)
40 visits = 0: x = 12
50 FOR r = 0 TO 20
60 FOR c = 0 TO 20
70 x = (x * 1103 + 12345) MOD 65536
80 IF r = 0 OR c = 0 OR r = 20 OR c = 20 THEN m(r, c) = 1
90 IF INT(x / 256) MOD 100 < 20 THEN m(r, c) = 1
100 NEXT c
110 NEXT r
120 m(1, 1) = 0: m(19, 19) = 0
130 FOR pass = 1 TO 300
140 FOR r = 0 TO 20
150 FOR c = 0 TO 20
160 seen(r, c) = 0
170 NEXT c
180 NEXT r
190 sp = 1: sr(1) = 1: sc(1) = 1: sd(1) = 0: res = 0
200 GOSUB 300
210 NEXT pass
220 PRINT res; visits
230 SYSTEM
300 IF sp = 0 THEN RETURN
310 r = sr(sp): c = sc(sp): d = sd(sp)
320 IF d > 0 THEN GOTO 400
330 IF m(r, c) = 1 OR seen(r, c) = 1 THEN res = 0: sp = sp - 1: GOTO 300
340 seen(r, c) = 1: visits = visits + 1
350 IF r = 19 AND c = 19 THEN res = 1: sp = sp - 1: GOTO 300
360 sd(sp) = 1: sp = sp + 1: sr(sp) = r - 1: sc(sp) = c: sd(sp) = 0: GOTO 300
400 IF res = 1 OR d = 4 THEN sp = sp - 1: GOTO 300
410 sd(sp) = d + 1: nr = r: nc = c
420 IF d = 1 THEN nc = c - 1
430 IF d = 2 THEN nr = r + 1
440 IF d = 3 THEN nc = c + 1
450 sp = sp + 1: sr(sp) = nr: sc(sp) = nc: sd(sp) = 0: GOTO 300
