/* Times two commands in turn, A B A B, and prints how A compares with B.
 *   ab_timer PAIRS WARMUP A_STDOUT A_STATUS B_STDOUT B_STATUS A_COMMAND... -- B_COMMAND...
 * Runs WARMUP pairs untimed, then PAIRS timed pairs. Each run is timed from
 * just before posix_spawn to just after its wait (CLOCK_MONOTONIC), with
 * standard input from /dev/null and standard output into a file of ours.
 * After every run, warm-up included, the output must be byte for byte the
 * file A_STDOUT (B_STDOUT) and the exit status A_STATUS (B_STATUS): a run that
 * fails quietly is never timed. Alternating the two commands spreads any
 * drift of the machine (other load, frequency) over both alike, so the
 * median of the per-pair ratios A/B is steadier than a ratio of two means.
 * The same is done for each run's processor time (user and system, from
 * wait4), which leaves out the time a run waits for a processor while other
 * work holds the machine: when that ratio and the wall-time one differ, the
 * machine was not idle enough for the wall times.
 * Prints one line, times in milliseconds (wall), ratios of medians:
 *   A_MEAN A_MIN B_MEAN B_MIN RATIO_MEDIAN RATIO_Q1 RATIO_Q3 CPU_RATIO_MEDIAN CPU_RATIO_Q1 CPU_RATIO_Q3
 * Exits 0, or 2 with a message on standard error. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

/* The most standard output a run may print: enough for check's line per
 * guide of a few hundred channels. */
enum { kMostOutput = 1024 * 1024 };

struct Command {
    char** argv;
    char* expected;  /* the whole expected standard output */
    size_t expected_size;
    int expected_status;
    double* times;      /* wall seconds, one per timed run */
    double* cpu_times;  /* processor seconds, one per timed run */
};

static void die(const char* what, const char* detail) {
    fprintf(stderr, "ab_timer: %s%s\n", what, detail);
    exit(2);
}

static char* read_file(const char* path, size_t* size) {
    const int file = open(path, O_RDONLY);
    if (file < 0) die("cannot open ", path);
    struct stat status;
    if (fstat(file, &status) != 0) die("cannot stat ", path);
    char* bytes = malloc((size_t)status.st_size + 1);
    size_t total = 0;
    ssize_t got;
    while (bytes && (got = read(file, bytes + total, (size_t)status.st_size - total)) > 0) total += (size_t)got;
    close(file);
    if (!bytes || total != (size_t)status.st_size) die("cannot read ", path);
    *size = total;
    return bytes;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* Runs the command once and returns its wall time, and its processor time
 * in `cpu`; checks what it did. */
static double run_once(const struct Command* command, int null_input, const char* capture_path, double* cpu) {
    const int capture = open(capture_path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (capture < 0) die("cannot open ", capture_path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null_input, 0);
    posix_spawn_file_actions_adddup2(&actions, capture, 1);

    const double start = now();
    pid_t child;
    if (posix_spawn(&child, command->argv[0], &actions, NULL, command->argv, environ) != 0) {
        die("cannot start ", command->argv[0]);
    }
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) die("cannot wait for ", command->argv[0]);
    const double elapsed = now() - start;
    *cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    posix_spawn_file_actions_destroy(&actions);

    if (!WIFEXITED(status) || WEXITSTATUS(status) != command->expected_status) {
        die("unexpected exit status from ", command->argv[0]);
    }
    static char output[kMostOutput];
    const ssize_t got = pread(capture, output, sizeof output, 0);
    close(capture);
    if (got < 0 || (size_t)got != command->expected_size || memcmp(output, command->expected, (size_t)got) != 0) {
        die("unexpected standard output from ", command->argv[0]);
    }
    return elapsed;
}

static int compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* The q-quantile of sorted values, interpolated between neighbours. */
static double quantile(const double* sorted, int count, double q) {
    const double position = q * (count - 1);
    const int below = (int)position;
    if (below + 1 >= count) return sorted[count - 1];
    return sorted[below] + (position - below) * (sorted[below + 1] - sorted[below]);
}

int main(int argc, char** argv) {
    if (argc < 10) {
        die("usage: ab_timer PAIRS WARMUP A_STDOUT A_STATUS B_STDOUT B_STATUS A_COMMAND... -- B_COMMAND...", "");
    }
    const int pairs = atoi(argv[1]);
    const int warmup = atoi(argv[2]);
    struct Command commands[2];
    for (int c = 0; c < 2; ++c) {
        commands[c].expected = read_file(argv[3 + 2 * c], &commands[c].expected_size);
        if (commands[c].expected_size > kMostOutput) die("expected output too long: ", argv[3 + 2 * c]);
        commands[c].expected_status = atoi(argv[4 + 2 * c]);
        commands[c].times = malloc(sizeof(double) * (size_t)(pairs > 0 ? pairs : 1));
        commands[c].cpu_times = malloc(sizeof(double) * (size_t)(pairs > 0 ? pairs : 1));
    }
    commands[0].argv = argv + 7;
    int separator = 7;
    while (separator < argc && strcmp(argv[separator], "--") != 0) ++separator;
    if (pairs < 1 || warmup < 0 || separator == 7 || separator + 1 >= argc) die("bad arguments", "");
    argv[separator] = NULL;
    commands[1].argv = argv + separator + 1;

    const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_input < 0) die("cannot open /dev/null", "");
    char capture_path[] = "/tmp/ab_timer_XXXXXX";
    const int capture_file = mkstemp(capture_path);
    if (capture_file < 0) die("cannot create a capture file", "");
    close(capture_file);

    for (int i = -warmup; i < pairs; ++i) {
        for (int c = 0; c < 2; ++c) {
            double cpu;
            const double elapsed = run_once(&commands[c], null_input, capture_path, &cpu);
            if (i >= 0) {
                commands[c].times[i] = elapsed;
                commands[c].cpu_times[i] = cpu;
            }
        }
    }
    unlink(capture_path);

    double* ratios = malloc(sizeof(double) * (size_t)pairs);
    double* cpu_ratios = malloc(sizeof(double) * (size_t)pairs);
    double mean[2] = {0, 0}, least[2] = {1e9, 1e9};
    for (int i = 0; i < pairs; ++i) {
        ratios[i] = commands[0].times[i] / commands[1].times[i];
        /* A run too short for the clock of processor time counts as 1 us. */
        cpu_ratios[i] = (commands[0].cpu_times[i] > 0 ? commands[0].cpu_times[i] : 1e-6) /
                        (commands[1].cpu_times[i] > 0 ? commands[1].cpu_times[i] : 1e-6);
        for (int c = 0; c < 2; ++c) {
            mean[c] += commands[c].times[i] / pairs;
            if (commands[c].times[i] < least[c]) least[c] = commands[c].times[i];
        }
    }
    qsort(ratios, (size_t)pairs, sizeof(double), compare_doubles);
    qsort(cpu_ratios, (size_t)pairs, sizeof(double), compare_doubles);
    printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", mean[0] * 1e3, least[0] * 1e3, mean[1] * 1e3,
           least[1] * 1e3, quantile(ratios, pairs, 0.5), quantile(ratios, pairs, 0.25), quantile(ratios, pairs, 0.75),
           quantile(cpu_ratios, pairs, 0.5), quantile(cpu_ratios, pairs, 0.25), quantile(cpu_ratios, pairs, 0.75));
    return 0;
}
