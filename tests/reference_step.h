// A second, deliberately plain implementation of one step of the TORIX-5,
// for the tests only: it reads the raw 40-bit word at CMAR, takes every
// field out of it with its own bit numbers and acts on the machine state by
// the machine's rules, phase by phase. It uses none of the engine: no
// decoded fields, no plan bits, no places, no step kinds, not even the
// engine's field table. The differential tests run the engine's paths and
// this step from the same state and compare the results, so that a fault in
// the engine's decoding cannot hide behind the decoding it shares with
// itself.
#pragma once

#include <string>

#include "machine/machine_state.h"

// Executes the microinstruction at CMAR on `machine` and leaves CMAR at the
// one that follows. Errors go through reportError, as the engine's do; the
// device transfers read and write the machine's device files. Leaves
// machine.fields alone: it decodes nothing into it.
void referenceStep();

// The differences between two machine states in what a step may change or
// read: registers, buses, flags, CMAR, MIR, the CMAR stack up to its depth,
// the transfer states, stopRequest, the device flags, CM and MM. Not the
// engine's own bookkeeping (decoded fields, step kinds, the scratch words)
// nor the FILE pointers. Empty when they agree; otherwise one line per
// differing field, "NAME a b" in hexadecimal.
std::string machineDifferences(const MachineState& a, const MachineState& b);
