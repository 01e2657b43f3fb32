// Allowed: transfer/ wraps libcurl in its own sources.
#include <curl/curl.h>
