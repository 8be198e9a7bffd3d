#include "images/load.h"

// The L command is built with the load file reader.
void loadCommand() {}
