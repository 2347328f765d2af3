/* message.h -- one diagnostic line on standard error. */
#ifndef CADSCRIBE_MESSAGE_H
#define CADSCRIBE_MESSAGE_H

/* Formats fmt with the values that follow, writes it and one "\n" to
 * standard error, and returns. The class is accepted and ignored (callers
 * pass 0); no prefix is added and the program goes on. */
void Msg(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

#endif
