// Allowed: db/ wraps the engine in its own sources.
#include <sqlite3.h>
