// Breaches: libcurl, zlib and FLTK outside the files that wrap them.
#include <curl/curl.h>
#include <zlib.h>
#include <FL/Fl.H>
