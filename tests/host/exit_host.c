/* A host that ends without SmDone, in every state of the library: the
 * process must end cleanly (no crash, no use of freed memory under ASan),
 * and the library must still close its event log with the footer, after
 * the calculation threads have ended.
 *
 * Usage: exit_host <work dir>. Each scenario runs in a child process
 * (this program again, with --child <scenario>). */
#include "host_util.h"

#include <pthread.h>
#include <stdatomic.h>

#include "LSmDSMX.h"

static char logfile[2048];
static char workdir[1024];

static int counter_moved(void *arg) {
  (void)arg;
  return SmCounter() > 0;
}

/* The built-in caster (a missing workbook) and a running calculation. */
static int start_calculation(void) {
  char name[1200];
  snprintf(name, sizeof name, "%s/missing.xlsx", workdir);
  if (SmInputData(utf16(name)) != 115) return 0;
  if (SmSTechnology(1560, 1.0, 100, 3, 1) != 0) return 0;
  if (SmInitThread() != 0) return 0;
  if (SmStartThread() != 0) return 0;
  return wait_until(counter_moved, NULL, 60);
}

static atomic_int poller_started = 0;

/* A host thread that keeps asking while the process ends. */
static void *poll_results(void *arg) {
  (void)arg;
  for (;;) {
    volatile double t = SmGetOneTemperature3D(1, 1, 1);
    (void)t;
    (void)SmCounter();
    atomic_store(&poller_started, 1);
  }
  return NULL;
}

static int poller_running(void *arg) {
  (void)arg;
  return atomic_load(&poller_started);
}

enum how_it_ends { EXIT_CALL, RETURN_FROM_MAIN };

struct scenario {
  const char *name;
  int calculation; /* 0 none, 1 running, 2 stopped (SmStopThread only) */
  int poller;      /* a host thread calls exports while the process ends */
  enum how_it_ends end;
  int server;      /* SmInit with an HTTP port */
};

static const struct scenario scenarios[] = {
    {"initialised", 0, 0, EXIT_CALL, 0},
    {"calculation-running-exit", 1, 0, EXIT_CALL, 0},
    {"calculation-running-return", 1, 0, RETURN_FROM_MAIN, 0},
    {"calculation-stopped", 2, 0, EXIT_CALL, 0},
    {"host-thread-still-calling", 1, 1, EXIT_CALL, 0},
    {"server-and-calculation-running", 1, 0, EXIT_CALL, 1},
};
#define NSCENARIOS (sizeof scenarios / sizeof scenarios[0])

/* Runs one scenario in the child; returns what main returns. */
static int child(const struct scenario *s) {
  pthread_t poller;
  /* A port of its own per process; a port already taken leaves the server
   * not listening, which changes nothing here. */
  const int port = s->server ? 40000 + (int)(getpid() % 20000) : 0;
  if (SmInit(1, 1, port) != 0) return 10;
  if (s->calculation >= 1 && !start_calculation()) return 11;
  if (s->calculation == 2 && SmStopThread() != 0) return 12;
  if (s->poller) {
    if (pthread_create(&poller, NULL, poll_results, NULL) != 0) return 13;
    if (!wait_until(poller_running, NULL, 30)) return 14;
  }
  if (s->end == EXIT_CALL) exit(0);
  return 0;
}

int main(int argc, char **argv) {
  size_t i;
  if (argc > 1 && strcmp(argv[1], "--child") != 0) snprintf(workdir, sizeof workdir, "%s", argv[1]);
  if (argc > 2 && strcmp(argv[1], "--child") == 0) {
    snprintf(workdir, sizeof workdir, "%s", getenv("projectdir"));
    for (i = 0; i < NSCENARIOS; ++i)
      if (strcmp(argv[2], scenarios[i].name) == 0) return child(&scenarios[i]);
    return 20;
  }
  if (workdir[0] == 0) snprintf(workdir, sizeof workdir, "exit_host_work");
  prepare_work_dir(workdir, logfile, sizeof logfile);

  for (i = 0; i < NSCENARIOS; ++i) {
    const int before = count_in_file(logfile, "<<<< Stop");
    const int status = run_self(argv[0], scenarios[i].name);
    if (status != 0) fprintf(stderr, "scenario %s ended with status %d\n", scenarios[i].name, status);
    CHECK(status == 0);
    /* The footer is the last thing the library writes: the teardown ran
     * to its end while the log was still open. */
    CHECK(count_in_file(logfile, "<<<< Stop") == before + 1);
  }
  if (host_failures) {
    fprintf(stderr, "%d check(s) failed\n", host_failures);
    return 1;
  }
  printf("exit_host: %zu scenarios ended cleanly\n", NSCENARIOS);
  return 0;
}
