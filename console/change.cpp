#include "console/change.h"

// The C command is built with its device walks.
void changeCommand() {}
