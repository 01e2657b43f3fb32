// Breach: a public header of db/ that carries the engine.
#include <sqlite3.h>
