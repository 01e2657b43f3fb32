#include "db/engine.h"
#include <string>
