' A floating-point simulation: a pendulum stepped 1000000 times, its energy
' summed with SIN, COS and SQR.
DEFLNG A-Z
th# = 1#: w# = 0#: dt# = .001#: e# = 0#
FOR i = 1 TO 1000000
    w# = w# - 9.81# * SIN(th#) * dt#
    th# = th# + w# * dt#
    e# = e# + SQR(w# * w# + 1#) * COS(th#) * dt#
NEXT
PRINT INT((th# + 10#) * 100000#); INT(e# * 100000#)
