/* A host written in C: it sees nothing but the public header and links
 * nothing but the shared library. It checks the lifecycle exports and the
 * lines they write into the event log.
 * Argument: a work directory (created, emptied of old logs). */
#include "host_util.h"

#include "LSmDSMX.h"

int main(int argc, char **argv) {
  char dir[1024], logdir[1200], logfile[1300], tmpdir[1200], tmplog[1300];
  char *text;
  const char *base = argc > 1 ? argv[1] : "c_host_work";

  snprintf(dir, sizeof dir, "%s", base);
  mkdir(dir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log", dir);
  mkdir(logdir, 0755);
  snprintf(logdir, sizeof logdir, "%s/log/qvelt", dir);
  mkdir(logdir, 0755);
  snprintf(tmpdir, sizeof tmpdir, "%s/tmp", dir);
  mkdir(tmpdir, 0755);
  snprintf(logfile, sizeof logfile, "%s/SmDSMX01.log", logdir);
  snprintf(tmplog, sizeof tmplog, "%s/SmDSMX01.log", tmpdir);
  remove(logfile);
  remove(tmplog);

  /* Without "projectdir" the log goes to the temporary directory. */
  unsetenv("projectdir");
  setenv("TMPDIR", tmpdir, 1);

  CHECK(SmDone() == 0); /* before SmInit: W353 only */
  CHECK(SmInit(1, 1, 0) == 0);
  CHECK(SmCounter() == 0);
  CHECK(SmDone() == 0);
  text = read_file(tmplog);
  CHECK(text != NULL);
  CHECK(count_in(text, "[W353] Done of VAD with Init") == 1);
  CHECK(count_in(text, "[W351] Set temporary path") == 1);
  CHECK(count_in(text, "[M1] Init of VAD (SmInit)") == 1);
  CHECK(count_in(text, "[M29] Done of VAD") == 1);
  CHECK(count_in(text, ">>>> Start") == 1);
  CHECK(count_in(text, "<<<< Stop") == 1);
  free(text);

  /* With "projectdir" the log goes to its log/qvelt folder. */
  setenv("projectdir", dir, 1);
  CHECK(SmInit(1, 0, 0) == 0);
  CHECK(SmInit(7, 1, 0) == 0); /* twice in a row: W350, then a fresh start */
  CHECK(SmCounter() == 0);
  CHECK(SmDone() == 0);
  CHECK(SmDone() == 0); /* second SmDone: W353 */
  text = read_file(logfile);
  CHECK(text != NULL);
  CHECK(count_in(text, "[M30] Set projectdirlog\\qvelt\\") >= 1);
  CHECK(count_in(text, "[W350] Warning reinit of VAD DLL") == 1);
  CHECK(text && strstr(text, "[W350]") < strstr(strstr(text, "[W350]"), "[M1] Init of VAD (SmInit)"));
  CHECK(count_in(text, "[W353] Done of VAD with Init") == 1);
  CHECK(count_in(text, ">>>> Start") == 2);
  CHECK(count_in(text, "<<<< Stop") == 2);
  CHECK(text && strstr(text, "\r\n") != NULL);
  free(text);

  if (host_failures) {
    fprintf(stderr, "%d check(s) failed\n", host_failures);
    return 1;
  }
  printf("c_host: all checks passed\n");
  return 0;
}
