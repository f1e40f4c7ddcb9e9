' Recursive Fibonacci: a FUNCTION calling itself about 1,660,000 times.
DECLARE FUNCTION Fib& (n AS INTEGER)
PRINT Fib&(29)

FUNCTION Fib& (n AS INTEGER)
    IF n < 2 THEN Fib& = n ELSE Fib& = Fib&(n - 1) + Fib&(n - 2)
END FUNCTION
