/* group_pairs.cpp -- one group pair at a time (group_pairs.h). */
#include "group_pairs.h"

#include "block_reader.h"

int getgroup(block_reader *input, char **line, int *code) {
    if (!read_line(input, line)) return 1;
    /* the whole integer of the code line, four-digit codes included */
    const char *c = *line;
    while (*c == ' ' || *c == '\t') ++c;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    if (*c >= '0' && *c <= '9') {
        long value = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            if (value < 1000000) value = value * 10 + (*c - '0');
        *code = static_cast<int>(negative ? -value : value);
    }
    if (!read_line(input, line)) return 1;
    return 0;
}
