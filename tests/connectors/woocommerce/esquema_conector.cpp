// The connector schema's migration scripts, compiled into this test program:
// the catalogue tests build the link tables with them, and the program links
// the connector only, not the service library that owns the scripts.
#include "schema/FScriptsDB.cpp"
