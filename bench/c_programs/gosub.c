/* PAIRS GOSUB/RETURN pairs (300,000; the big form 3,000,000), as
   bench/basic_programs/gosub.bas. A GOSUB is a call and a RETURN a return,
   so the subroutine stays a function of its own, not inlined into the loop. */
#include <stdint.h>
#include <stdio.h>

#ifndef PAIRS
#define PAIRS 300000
#endif

static int32_t i, s;

__attribute__((noinline)) static void add_it(void) {
    s = s + i % 3;
}

int main(void) {
    for (i = 1; i <= PAIRS; ++i) add_it();
    printf(" %d\n", s);
    return 0;
}
