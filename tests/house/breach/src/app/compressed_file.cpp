// Allowed: the compressed files are read with zlib here.
#include <zlib.h>
