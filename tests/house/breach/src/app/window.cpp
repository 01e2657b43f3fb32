// Breach: a Win32 header outside the window_shape files.
#include <windows.h>
// Allowed: the window is drawn with FLTK.
#include <FL/Fl.H>
