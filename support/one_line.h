/* one_line.h -- text from the input or the command line as a message may
 * show it on one line: every control byte (below 0x20, and 0x7f) becomes
 * '?'; every other byte stays. */
#ifndef CADSCRIBE_ONE_LINE_H
#define CADSCRIBE_ONE_LINE_H

#include <string>

/* text with its control bytes shown as '?'. */
inline std::string shown_on_one_line(std::string text) {
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

#endif
