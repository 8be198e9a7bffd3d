#include "tests/engine_fixture.h"

// executeMicroinstruction is always inlined into its caller, so that a run
// loop holds the whole step. A test file that called it at many places would
// have the compiler build the whole step at each of them, which makes the
// engine tests slow to compile, above all under the sanitizers; the tests
// call it here, once.
void runOneStep() { executeMicroinstruction(); }
