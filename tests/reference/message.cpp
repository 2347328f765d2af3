/* message.cpp -- diagnostic lines on standard error. */
#include "message.h"

#include <cstdarg>
#include <cstdio>

void Msg(int level, const char *fmt, ...) {
    (void)level;
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    fputc('\n', stderr);
}
