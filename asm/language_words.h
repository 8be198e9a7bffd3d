// The words of the microassembler's language, by kind, for an editor that
// highlights and completes them. Every name comes from the tables the
// assembler itself reads (asm/micro_syntax.cpp, machine/word_format.h), so
// an editor never keeps a list of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The kinds, in this order:
//   alu, shift, memory, special  items that name a function by themselves
//   nothing                      the item that sets no field (NOP)
//   sequencer                    items that choose the next address; most
//                                take operands: a condition, a target
//   condition                    the conditions of the branch items
//   lbus, rbus, sbus             the operands of L=, R= and S=
//   field                        the fields' own names, as in "SEQ=9"
//   directive                    the directives, in lower case
// Names are in upper case (the source may use either) and in code order.
std::vector<std::pair<std::string, std::vector<std::string>>> languageWords();
