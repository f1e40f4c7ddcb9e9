' Divides a list of numbers, trapping the errors and carrying on.
ON ERROR GOTO Trouble
FOR i = 1 TO 4
    READ a, b
100 PRINT a; "/"; b; "="; a / b
NEXT
200 ERROR 57
PRINT "errors seen:"; count
END

Trouble:
count = count + 1
PRINT "error"; ERR; "in line"; ERL
RESUME NEXT

DATA 6, 3, 1, 0, 7, 2, 4, 0
