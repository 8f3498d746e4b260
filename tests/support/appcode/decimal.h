/* The decimal text of a number, for test code without a C library (test
   applications and test plug-ins): written into the caller's 12 bytes, the
   returned pointer is where it starts. */
#ifndef VX_TEST_DECIMAL_H
#define VX_TEST_DECIMAL_H

static inline const char* Decimal(int v, char text[12]) {
    int i = 11;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    text[i] = 0;
    do {
        text[--i] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) text[--i] = '-';
    return text + i;
}

#endif
