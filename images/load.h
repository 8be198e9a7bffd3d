// The L command: a load file (images/load_format.h) into CM or MM.
#pragma once

void loadCommand();
