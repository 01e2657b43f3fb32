/* Faults for the real ferrix in crash tests, loaded with LD_PRELOAD.
 *
 * FERRIX_KILL_AT_RENAME_TO=NAME: the process is killed as it is about to
 * rename a file onto a path whose last part is NAME, before the rename
 * happens: the moment a file replaced whole (a journal) would appear.
 * FERRIX_KILL_AT_UNLINK_OF=NAME: likewise as it is about to remove one. */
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

static void kill_at(const char* setting, const char* path) {
  const char* name = getenv(setting);
  if (name && *name && ends_in_name(path, name)) raise(SIGKILL);
}

int rename(const char* from, const char* to) {
  kill_at("FERRIX_KILL_AT_RENAME_TO", to);
  int (*next)(const char*, const char*);
  *(void**)&next = dlsym(RTLD_NEXT, "rename");
  return next(from, to);
}

int unlink(const char* path) {
  kill_at("FERRIX_KILL_AT_UNLINK_OF", path);
  int (*next)(const char*);
  *(void**)&next = dlsym(RTLD_NEXT, "unlink");
  return next(path);
}
