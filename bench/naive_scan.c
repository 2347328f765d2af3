/* naive_scan.c -- the reference reader the benchmark measures the translator
 * against: a drawing read a line at a time with fgets, every code line
 * scanned with sscanf "%3d" and every value line with sscanf "%f", as the
 * obvious group reader does. What it scans is summed and printed so that no
 * scan can be dropped by the compiler (values beyond 1e9, such as a hex
 * handle 1E99 read as a float, are counted but not summed).
 *
 * Usage: naive_scan FILE   prints "PAIRS pairs, CODES codes, FLOATS floats,
 * sum SUM"; status 1 when FILE cannot be opened. */
#include <stdio.h>

int main(int argc, char **argv) {
    char line[2048];
    long pairs = 0, codes = 0, floats = 0;
    double sum = 0.0;
    FILE *in;

    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 1;
    }
    in = fopen(argv[1], "r");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    while (fgets(line, sizeof line, in) != NULL) {
        int code;
        float value;
        if (sscanf(line, "%3d", &code) == 1) {
            sum += code;
            codes++;
        }
        if (fgets(line, sizeof line, in) == NULL)
            break;
        if (sscanf(line, "%f", &value) == 1) {
            if (value > -1e9f && value < 1e9f)
                sum += value;
            floats++;
        }
        pairs++;
    }
    fclose(in);
    printf("%ld pairs, %ld codes, %ld floats, sum %.17g\n", pairs, codes, floats, sum);
    return 0;
}
