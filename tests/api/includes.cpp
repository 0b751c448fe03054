// Compiled on the demos' side of the console with one header named by the build.
#include PROBE_HEADER

int probe_translation_unit_is_not_empty = 0;
