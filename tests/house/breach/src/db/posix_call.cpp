#include <unistd.h>
#include "sysutil/file.h"
