/* float_bits.h -- a float and its 32 bits, for tests that walk or compare
 * floats bit for bit. */
#ifndef CADSCRIBE_TESTS_FLOAT_BITS_H
#define CADSCRIBE_TESTS_FLOAT_BITS_H

#include <cstdint>
#include <cstring>

/* The float whose bits are bits. */
inline float float_of(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

/* The bits of f. */
inline uint32_t bits_of(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

#endif
