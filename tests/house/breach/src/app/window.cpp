// Breach: a Win32 header outside the window_shape files.
#include <windows.h>
