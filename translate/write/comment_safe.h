/* comment_safe.h -- outside text (a drawing's name) made safe to write
 * inside a one-line comment of a script: nothing in the result can end the
 * comment or the line, so the text never becomes part of what the script
 * does. */
#ifndef CADSCRIBE_COMMENT_SAFE_H
#define CADSCRIBE_COMMENT_SAFE_H

#include <string>

/* text with every "*" that is followed by "/" written as "* " (the pair
 * becomes "* /") and every control byte (below 0x20, and 0x7f) as '?'; any
 * other text comes back unchanged. The result holds no "*" directly before a
 * "/" and no line end: a comment that opens before it and closes after it
 * on the same line ends exactly where it was meant to. */
std::string comment_safe(const std::string &text);

#endif
