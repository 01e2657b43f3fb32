// Breach: the engine used outside db/.
#include <sqlite3.h>
