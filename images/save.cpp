#include "images/save.h"

// The S command is built with the image writer.
void saveCommand() {}
