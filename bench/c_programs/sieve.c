/* The sieve of Eratosthenes over 8191 odd numbers, ITER times (20; the big
   form 200), as bench/basic_programs/sieve.bas: the same loops on 32-bit
   counters and an array of 16-bit flags. */
#include <stdint.h>
#include <stdio.h>

#ifndef ITER
#define ITER 20
#endif

int main(void) {
    static int16_t flags[8191];
    int32_t count = 0;
    for (int32_t iter = 1; iter <= ITER; ++iter) {
        count = 0;
        for (int32_t i = 0; i <= 8190; ++i) flags[i] = 1;
        for (int32_t i = 0; i <= 8190; ++i) {
            if (flags[i]) {
                const int32_t p = i + i + 3;
                for (int32_t k = i + p; k <= 8190; k += p) flags[k] = 0;
                ++count;
            }
        }
    }
    printf(" %d\n", count);
    return 0;
}
