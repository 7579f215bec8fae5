// The connector schema's migration scripts, compiled into this test program:
// the look-up tests build the link tables with them, and the program links
// the data module only, not the service library that owns the scripts.
#include "schema/FScriptsDB.cpp"
