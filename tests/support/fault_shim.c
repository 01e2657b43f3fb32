/* Faults for the real ferrix in crash tests, loaded with LD_PRELOAD.
 *
 * FERRIX_KILL_AT_RENAME_TO=NAME: the process is killed as it is about to
 * rename a file onto a path whose last part is NAME, before the rename
 * happens: the moment a file replaced whole (a journal) would appear. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ends_in_name(const char* path, const char* name) {
  const size_t length = strlen(path), name_length = strlen(name);
  return length > name_length && path[length - name_length - 1] == '/' &&
         strcmp(path + length - name_length, name) == 0;
}

int rename(const char* from, const char* to) {
  const char* name = getenv("FERRIX_KILL_AT_RENAME_TO");
  if (name && *name && ends_in_name(to, name)) raise(SIGKILL);
  int (*next)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return next(from, to);
}
