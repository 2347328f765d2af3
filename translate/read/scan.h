/* scan.h -- number scanning for the group reader: stand-ins for sscanf
 * "%3d" and "%f" on one '\0'-terminated line that give exactly what sscanf
 * gives, without its per-call set-up. */
#ifndef CADSCRIBE_SCAN_H
#define CADSCRIBE_SCAN_H

/* As sscanf(line, "%3d", code) == 1: white space skipped, then an optional
 * sign and decimal digits, at most 3 characters counting the sign. True and
 * *code set when a number was read; false and *code untouched otherwise. */
bool scan_code(const char *line, int *code);

/* As sscanf(line, "%f", value) == 1, bit for bit: true and *value set (it
 * may be infinite or NaN) when a float was read; false and *value untouched
 * otherwise. Plain decimal and exponent forms followed by white space or the
 * end are converted here; every other form is handed to sscanf itself. */
bool scan_float(const char *line, float *value);

#endif
