/* The start-up floor: a static C program that only starts and prints two
 * lines, one write each, as a usage-error run of skedmill prints its banner
 * and its usage line. Nothing can start and print faster on this host, so a
 * usage run is timed against it. */
#include <unistd.h>

static const char kBanner[] = "start-up floor: a static C program that prints two lines\r\n";
static const char kLast[] = "and exits\r\n";

int main(void) {
    if (write(1, kBanner, sizeof kBanner - 1) < 0) return 1;
    if (write(1, kLast, sizeof kLast - 1) < 0) return 1;
    return 0;
}
