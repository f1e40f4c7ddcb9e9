th = 1: w = 0: dt = 0.001: e = 0
FOR i = 1 TO 100000
    w = w - 9.81 * SIN(th) * dt
    th = th + w * dt
    e = e + SQR(w * w + 1) * COS(th) * dt
NEXT i
PRINT INT((th + 10) * 100000); INT(e * 100000)
SYSTEM
