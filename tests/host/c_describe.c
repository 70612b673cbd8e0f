/* A host written in C that describes the built-in caster export by export
 * (no workbook) and compares its calculation with the one of the
 * configuration workbook path (SmInputData, which loads the built-in caster
 * when the workbook is missing).
 *
 * The layout derived from the description (mesh, zone and segment borders,
 * pyrometers, loop flows) must be the same bit for bit. The mould heat-flux
 * distribution of the built-in caster has no export, so the two fields
 * differ in the mould and below it; the metallurgical lengths of the two
 * steady states must agree within 1 %.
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

/* Runs until the metallurgical length is steady, or the limit passes, and
 * returns it (-1 when not steady). The strand between the meniscus and the
 * end of the pool has then been cast after the start (the model time is
 * beyond 1.1 times the pool length over the speed), and the length changes
 * by less than 5 mm over ten successive looks one output interval apart. */
static double run_to_steady(double limit_seconds) {
  double start = now(), last = -1, ml = -1;
  int stable = 0, last_counter = SmCounter();
  while (now() - start < limit_seconds) {
    int counter;
    double cast;
    pause_ms(20);
    counter = SmCounter();
    if (counter - last_counter < 8) continue; /* one output interval */
    last_counter = counter;
    ml = SmMetalurgicalLength();
    /* Steps of 0.5 s and 0.75 s alternate: 0.625 s of model time per step. */
    cast = counter * 0.625 * kBuiltinCastingSpeed / 60.0 * 1000.0;
    if (cast >= 1.1 * ml && ml > 0 && last > 0 && fabs(ml - last) < 5)
      ++stable;
    else
      stable = 0;
    last = ml;
    if (stable >= 10) return ml;
  }
  fprintf(stderr, "no steady state within %.0f s (%d steps, length %.1f)\n", limit_seconds, SmCounter(), ml);
  return -1;
}

int main(int argc, char **argv) {
  char dir[1024], logdir[1200], path[1300], stored[1300];
  uint16_t name[1400];
  Layout described, loaded;
  double ml_described, ml_loaded, limit = 900;
  const char *base = argc > 1 ? argv[1] : "c_describe_work";
  int i;

  snprintf(dir, sizeof dir, "%s", base);
  mkdir(dir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log", dir);
  mkdir(logdir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log/qvelt", dir);
  mkdir(logdir, 0755);
  setenv("projectdir", dir, 1);
  /* The enthalpy field a run stores would start the next one ahead. */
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
  CHECK(SmInitThread() == 0);
  read_layout(&described);
  CHECK(SmStartThread() == 0);
  ml_described = run_to_steady(limit);
  CHECK(SmStopThread() == 0);
  CHECK(SmDoneThread() == 0);
  CHECK(SmDone() == 0);

  /* 2. The configuration workbook path, from the same uniform start. */
  remove(stored);
  CHECK(SmInit(1, 1, 0) == 0);
  snprintf(path, sizeof path, "%s/none.xlsx", dir);
  utf16(path, name, sizeof name / sizeof name[0]);
  CHECK(SmInputData(name) == 115); /* no workbook there: the built-in caster */
  CHECK(SmInitThread() == 0);
  read_layout(&loaded);
  CHECK(SmStartThread() == 0);
  ml_loaded = run_to_steady(limit);
  CHECK(SmStopThread() == 0);
  CHECK(SmDoneThread() == 0);
  CHECK(SmDone() == 0);

  CHECK(memcmp(&described.dim, &loaded.dim, sizeof described.dim) == 0);
  for (i = 0; i < 85; ++i) {
    if (memcmp(&described.zdim[i], &loaded.zdim[i], sizeof(double)) != 0) {
      fprintf(stderr, "zone data %d: %.17g described, %.17g loaded\n", i, described.zdim[i], loaded.zdim[i]);
      failures++;
    }
  }
  for (i = 0; i < kBuiltinLoopCount; ++i) {
    if (memcmp(described.loops[i], loaded.loops[i], sizeof described.loops[i]) != 0) {
      fprintf(stderr, "loop %d: flow %g / %g, pressure %g / %g, coefficient %g / %g\n", i + 1,
              described.loops[i][0], loaded.loops[i][0], described.loops[i][1], loaded.loops[i][1],
              described.loops[i][2], loaded.loops[i][2]);
      failures++;
    }
  }
  CHECK(ml_described > 0 && ml_loaded > 0);
  printf("metallurgical length: %.1f mm described export by export, %.1f mm from the workbook path (%.3f %%)\n",
         ml_described, ml_loaded, 100.0 * (ml_described - ml_loaded) / ml_loaded);
  CHECK(fabs(ml_described - ml_loaded) <= 0.01 * ml_loaded);

  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("c_describe: all checks passed\n");
  return 0;
}
