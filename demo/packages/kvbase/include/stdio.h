/* KAVRO demo package: a header that stands in for the real ones. */
int printf(const char* format, ...);
