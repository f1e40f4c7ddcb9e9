/* Bubble sort of N pseudo-random LONG values (800; the big form 2530), as
   bench/basic_programs/bubble.bas. */
#include <stdint.h>
#include <stdio.h>

#ifndef N
#define N 800
#endif

int main(void) {
    static int32_t a[N + 1];
    int32_t x = 1;
    for (int32_t i = 1; i <= N; ++i) {
        x = (x * 1103 + 12345) % 65536;
        a[i] = x;
    }
    for (int32_t i = 1; i <= N - 1; ++i)
        for (int32_t j = 1; j <= N - i; ++j)
            if (a[j] > a[j + 1]) {
                const int32_t t = a[j];
                a[j] = a[j + 1];
                a[j + 1] = t;
            }
    printf(" %d  %d  %d\n", a[1], a[(N + 1) / 2], a[N]);
    return 0;
}
