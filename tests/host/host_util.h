/* Small helpers of the C test hosts: files, UTF-16 names, waiting with a
 * deadline, and running a scenario in a child process. C11 + POSIX. */
#ifndef HOST_UTIL_H
#define HOST_UTIL_H

#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int host_failures = 0;

#define CHECK(cond)                                                                  \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);       \
      host_failures++;                                                               \
    }                                                                                \
  } while (0)

static inline char *read_file(const char *path) {
  FILE *f = fopen(path, "rb");
  long n;
  char *buf;
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  buf = (char *)malloc((size_t)n + 1);
  if (!buf) {
    fclose(f);
    return NULL;
  }
  if (fread(buf, 1, (size_t)n, f) != (size_t)n) n = 0;
  buf[n] = 0;
  fclose(f);
  return buf;
}

static inline int count_in(const char *hay, const char *needle) {
  int n = 0;
  const char *p = hay;
  while (hay && (p = strstr(p, needle)) != NULL) {
    n++;
    p += strlen(needle);
  }
  return n;
}

static inline int count_in_file(const char *path, const char *needle) {
  char *text = read_file(path);
  int n = count_in(text, needle);
  free(text);
  return n;
}

/* A zero-terminated UTF-16 copy of an ASCII text (static buffer). */
static inline const uint16_t *utf16(const char *text) {
  static uint16_t buf[4096];
  size_t i;
  for (i = 0; text[i] && i + 1 < sizeof buf / sizeof buf[0]; ++i) buf[i] = (uint16_t)(unsigned char)text[i];
  buf[i] = 0;
  return buf;
}

static inline double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* Polls cond(arg) every millisecond until it holds or `seconds` have passed. */
static inline int wait_until(int (*cond)(void *), void *arg, double seconds) {
  const double deadline = now_seconds() + seconds;
  const struct timespec tick = {0, 1000000};
  while (!cond(arg)) {
    if (now_seconds() > deadline) return 0;
    nanosleep(&tick, NULL);
  }
  return 1;
}

/* A work directory <base> with log/qvelt and tmp, "projectdir" and TMPDIR
 * pointing there; the log file path is written to `logfile`. */
static inline void prepare_work_dir(const char *base, char *logfile, size_t size) {
  char path[2048];
  mkdir(base, 0755);
  snprintf(path, sizeof path, "%s/log", base);
  mkdir(path, 0755);
  snprintf(path, sizeof path, "%s/log/qvelt", base);
  mkdir(path, 0755);
  snprintf(path, sizeof path, "%s/tmp", base);
  mkdir(path, 0755);
  setenv("TMPDIR", path, 1);
  setenv("projectdir", base, 1);
  snprintf(logfile, size, "%s/log/qvelt/SmDSMX01.log", base);
  remove(logfile);
}

/* Runs this program again as `self --child <mode>` and returns its exit
 * status, or 128 + signal when a signal ended it. */
static inline int run_self(const char *self, const char *mode) {
  pid_t pid;
  int status = 0;
  fflush(NULL);
  pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl(self, self, "--child", mode, (char *)NULL);
    _exit(127);
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
