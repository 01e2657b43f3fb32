// Allowed: the window-system file of app.
#include <windows.h>
#include <FL/x.H>
