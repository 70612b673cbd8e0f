/* A host that loads the library with dlopen and unloads it with dlclose in
 * every state: not initialised, initialised, with the calculation running,
 * with it stopped but not released, and after SmDone. Unloading must end
 * the threads before the code goes, release the model objects and close the
 * log with its footer; loading again must give a fresh library.
 *
 * Usage: dlopen_host <library> <work dir> */
#include "host_util.h"

#include <dlfcn.h>

#include "LSmDSMX.h"

typedef int32_t(SM_CALL *fn_void)(void);
typedef int32_t(SM_CALL *fn_init)(int32_t, int32_t, int32_t);
typedef int32_t(SM_CALL *fn_name)(const SM_CHAR16 *);
typedef int32_t(SM_CALL *fn_technology)(double, double, double, int32_t, int32_t);

struct api {
  void *handle;
  fn_init Init;
  fn_void Done, Counter, InitThread, StartThread, StopThread;
  fn_name InputData;
  fn_technology STechnology;
};

static const char *library;
static char workdir[1024];
static char logfile[2048];

static void *must(void *handle, const char *name) {
  void *p = dlsym(handle, name);
  if (!p) {
    fprintf(stderr, "symbol %s missing: %s\n", name, dlerror());
    exit(2);
  }
  return p;
}

/* The shared libraries ours depends on (image and socket libraries among
 * them) stay loaded, as they would in a host that uses them too: some keep
 * allocations from their own start-up for the life of the process, which a
 * leak checker could no longer trace once they were unmapped. Only our
 * library has to unload. Pins every library mapped now but ours. */
static void pin_dependencies(void) {
  char line[4096];
  FILE *maps = fopen("/proc/self/maps", "r");
  if (!maps) return;
  while (fgets(line, sizeof line, maps)) {
    char *path = strchr(line, '/');
    if (!path) continue;
    path[strcspn(path, "\n")] = 0;
    if (!strstr(path, ".so") || strstr(path, "LSmDSMX")) continue;
    /* Already loaded: only marks it as never to be unloaded. */
    void *h = dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (h) dlclose(h);
  }
  fclose(maps);
}

static struct api load(void) {
  struct api a;
  memset(&a, 0, sizeof a);
  a.handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!a.handle) {
    fprintf(stderr, "dlopen %s: %s\n", library, dlerror());
    exit(2);
  }
  /* Function pointers from dlsym: POSIX guarantees the conversion. */
  *(void **)&a.Init = must(a.handle, "SmInit");
  *(void **)&a.Done = must(a.handle, "SmDone");
  *(void **)&a.Counter = must(a.handle, "SmCounter");
  *(void **)&a.InitThread = must(a.handle, "SmInitThread");
  *(void **)&a.StartThread = must(a.handle, "SmStartThread");
  *(void **)&a.StopThread = must(a.handle, "SmStopThread");
  *(void **)&a.InputData = must(a.handle, "SmInputData");
  *(void **)&a.STechnology = must(a.handle, "SmSTechnology");
  return a;
}

static struct api *current;

static int counter_moved(void *arg) {
  (void)arg;
  return current->Counter() > 0;
}

static int start_calculation(struct api *a) {
  char name[1200];
  snprintf(name, sizeof name, "%s/missing.xlsx", workdir);
  if (a->InputData(utf16(name)) != 115) return 0;
  if (a->STechnology(1560, 1.0, 100, 3, 1) != 0) return 0;
  if (a->InitThread() != 0) return 0;
  if (a->StartThread() != 0) return 0;
  current = a;
  return wait_until(counter_moved, NULL, 60);
}

struct state {
  const char *name;
  int init;        /* SmInit */
  int calculation; /* 0 none, 1 running, 2 stopped by SmStopThread only */
  int done;        /* SmDone before unloading */
  int server;      /* SmInit with an HTTP port */
};

static const struct state states[] = {
    {"loaded only", 0, 0, 0, 0},         {"initialised", 1, 0, 0, 0},
    {"calculation running", 1, 1, 0, 0}, {"calculation stopped", 1, 2, 0, 0},
    {"after SmDone", 1, 1, 1, 0},        {"server and calculation running", 1, 1, 0, 1},
};
#define NSTATES (sizeof states / sizeof states[0])

int main(int argc, char **argv) {
  size_t i;
  if (argc < 3) {
    fprintf(stderr, "usage: dlopen_host <library> <work dir>\n");
    return 2;
  }
  library = argv[1];
  snprintf(workdir, sizeof workdir, "%s", argv[2]);
  prepare_work_dir(workdir, logfile, sizeof logfile);

  for (i = 0; i < NSTATES; ++i) {
    const struct state *s = &states[i];
    const int before = count_in_file(logfile, "<<<< Stop");
    struct api a = load();
    if (i == 0) pin_dependencies();
    /* A fresh library each time: no state survives an unload. */
    CHECK(a.Counter() == 0);
    /* A port of its own per process; a port already taken leaves the server
     * not listening, which changes nothing here. */
    if (s->init) CHECK(a.Init(1, 1, s->server ? 40000 + (int)(getpid() % 20000) : 0) == 0);
    if (s->calculation) CHECK(start_calculation(&a));
    if (s->calculation == 2) CHECK(a.StopThread() == 0);
    if (s->done) CHECK(a.Done() == 0);
    CHECK(dlclose(a.handle) == 0);
    /* Nothing keeps the library mapped once the host lets go of it. */
    CHECK(dlopen(library, RTLD_NOW | RTLD_NOLOAD) == NULL);
    CHECK(count_in_file(logfile, "<<<< Stop") == before + (s->init ? 1 : 0));
    if (host_failures) fprintf(stderr, "after state '%s': %d failure(s)\n", s->name, host_failures);
  }
  /* No second "reinit" ever: each load started from scratch. */
  CHECK(count_in_file(logfile, "[W350]") == 0);
  if (host_failures) {
    fprintf(stderr, "%d check(s) failed\n", host_failures);
    return 1;
  }
  printf("dlopen_host: %zu states unloaded cleanly\n", NSTATES);
  return 0;
}
