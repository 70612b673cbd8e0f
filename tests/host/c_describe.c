/* A host written in C that describes the built-in caster export by export
 * (no workbook) and compares its calculation with the one of the
 * configuration workbook path (SmInputData, which loads the built-in caster
 * when the workbook is missing).
 *
 * The layout derived from the description (mesh, zone and segment borders,
 * pyrometers, loop flows) must be the same bit for bit. The mould heat-flux
 * distribution of the built-in caster has no export (a described caster
 * takes the mould's default distribution), so the two fields differ in the
 * mould and, through the shell leaving it, below it; the metallurgical
 * lengths of the two steady states must agree within 1 % (measured: 14307
 * and 14355 mm on the default mesh, 0.33 %).
 *
 * Both calculations start from the steady state of the strand (no stored
 * field: SmInitThread marches it) and run a few output intervals with both
 * threads of the library: the metallurgical length must stay where the start
 * put it (within 1 mm), which shows that the states compared are steady.
 *
 * Arguments: a work directory (created; logs and workbooks go there). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "BuiltinDescription.h"
#include "LSmDSMX.h"

static int failures = 0;

#define CHECK(cond)                                                              \
  do {                                                                           \
    if (!(cond)) {                                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
      failures++;                                                                \
    }                                                                            \
  } while (0)

static void utf16(const char *s, uint16_t *out, size_t n) {
  size_t i = 0;
  for (; s[i] && i + 1 < n; ++i) out[i] = (uint16_t)(unsigned char)s[i];
  out[i] = 0;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void pause_ms(long ms) {
  struct timespec t;
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1000000L;
  nanosleep(&t, NULL);
}

/* What the layout derived from a description looks like to a host. */
typedef struct Layout {
  SmDimensionRecord dim;
  double zdim[85];
  double loops[20][3]; /* flow, pressure, coefficient of pressure loss */
} Layout;

static void read_layout(Layout *l) {
  int i;
  double info[22];
  memset(l, 0, sizeof *l);
  CHECK(SmGetDimension(&l->dim) == 0);
  CHECK(SmGetZdimensionDSMdata(l->zdim) == 0);
  for (i = 0; i < kBuiltinLoopCount; ++i) {
    CHECK(SmGetCoolingLoopInfo(i, info) == 0);
    l->loops[i][0] = info[4];
    l->loops[i][1] = info[10];
    l->loops[i][2] = info[13];
  }
}

enum { kOutputSteps = 8 }; /* steps of the calculation per output */

/* The steady start of a calculation and where the running calculation
 * holds it. */
typedef struct Run {
  Layout layout;
  double ml_start; /* metallurgical length the start field gives */
  double ml;       /* after five output intervals of both threads */
} Run;

/* Waits until the calculation has stepped `outputs` more output intervals
 * and returns the metallurgical length then, or -1 when the deadline passes
 * first. */
static double after_outputs(int outputs, double deadline_seconds) {
  const double deadline = now() + deadline_seconds;
  const int until = SmCounter() + outputs * kOutputSteps;
  while (SmCounter() < until) {
    if (now() > deadline) {
      fprintf(stderr, "%d steps of %d within %.0f s\n", SmCounter(), until, deadline_seconds);
      return -1;
    }
    pause_ms(5);
  }
  return SmMetalurgicalLength();
}

/* Builds the calculation of the caster described so far from its steady
 * start and runs it with both threads for five output intervals. */
static void run(Run *r) {
  CHECK(SmInitThread() == 0);
  read_layout(&r->layout);
  r->ml_start = SmMetalurgicalLength();
  CHECK(SmStartThread() == 0);
  r->ml = after_outputs(5, 600);
  CHECK(SmStopThread() == 0);
  CHECK(SmDoneThread() == 0);
  printf("metallurgical length %.4f mm at the start, %.4f mm after %d steps\n", r->ml_start, r->ml, SmCounter());
  CHECK(r->ml_start > 0 && r->ml > 0);
  /* Steady: it stands still within 1 mm, as smdsm asks of a steady state
   * (measured: 0.00002 mm over the five intervals). */
  CHECK(fabs(r->ml - r->ml_start) <= 1.0);
}

int main(int argc, char **argv) {
  char dir[1024], logdir[1200], path[1300], stored[1300];
  uint16_t name[1400];
  Run described, loaded;
  const char *base = argc > 1 ? argv[1] : "c_describe_work";
  int i;

  snprintf(dir, sizeof dir, "%s", base);
  mkdir(dir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log", dir);
  mkdir(logdir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log/qvelt", dir);
  mkdir(logdir, 0755);
  setenv("projectdir", dir, 1);
  /* The steady start, whatever the environment says. */
  setenv("SM_START_FIELD", "STEADY", 1);
  /* The enthalpy field a run stores would be taken instead. */
  snprintf(stored, sizeof stored, "%s/EEEX01.BIN", logdir);
  remove(stored);

  /* 1. Export by export. */
  CHECK(SmInit(1, 1, 0) == 0);
  CHECK(DescribeBuiltinCaster() == 0);
  snprintf(path, sizeof path, "%s/described.xlsx", dir);
  utf16(path, name, sizeof name / sizeof name[0]);
  snprintf(path, sizeof path, "%s/O-described.xlsx", dir);
  remove(path);
  CHECK(SmOutputData(name) == 0); /* written as "O-" + the name */
  {
    FILE *f = fopen(path, "rb");
    CHECK(f != NULL);
    if (f) fclose(f);
  }
  run(&described);
  CHECK(SmDone() == 0);

  /* 2. The configuration workbook path. */
  remove(stored);
  CHECK(SmInit(1, 1, 0) == 0);
  snprintf(path, sizeof path, "%s/none.xlsx", dir);
  utf16(path, name, sizeof name / sizeof name[0]);
  CHECK(SmInputData(name) == 115); /* no workbook there: the built-in caster */
  run(&loaded);
  CHECK(SmDone() == 0);

  CHECK(memcmp(&described.layout.dim, &loaded.layout.dim, sizeof described.layout.dim) == 0);
  for (i = 0; i < 85; ++i) {
    const double d = described.layout.zdim[i], l = loaded.layout.zdim[i];
    if (memcmp(&d, &l, sizeof(double)) != 0) {
      fprintf(stderr, "zone data %d: %.17g described, %.17g loaded\n", i, d, l);
      failures++;
    }
  }
  for (i = 0; i < kBuiltinLoopCount; ++i) {
    const double *d = described.layout.loops[i], *l = loaded.layout.loops[i];
    if (memcmp(d, l, sizeof described.layout.loops[i]) != 0) {
      fprintf(stderr, "loop %d: flow %g / %g, pressure %g / %g, coefficient %g / %g\n", i + 1, d[0], l[0], d[1],
              l[1], d[2], l[2]);
      failures++;
    }
  }
  printf("metallurgical length: %.1f mm described export by export, %.1f mm from the workbook path (%.3f %%)\n",
         described.ml, loaded.ml, 100.0 * (described.ml - loaded.ml) / loaded.ml);
  CHECK(fabs(described.ml - loaded.ml) <= 0.01 * loaded.ml);

  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("c_describe: all checks passed\n");
  return 0;
}
