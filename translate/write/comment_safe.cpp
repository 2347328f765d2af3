/* comment_safe.cpp -- text made safe for a one-line comment (comment_safe.h).
 * One pass, byte by byte: the test for "*" followed by "/" looks at the
 * original next byte, so "**" "/" gives "** /" and every "/" is kept. */
#include "comment_safe.h"

std::string comment_safe(const std::string &text) {
    std::string safe;
    safe.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7f)
            safe += '?';
        else if (c == '*' && k + 1 < text.size() && text[k + 1] == '/')
            safe += "* ";
        else
            safe += static_cast<char>(c);
    }
    return safe;
}
