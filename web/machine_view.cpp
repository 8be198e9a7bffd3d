#include "web/machine_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string_view>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/instruction_set.h"
#include "asm/micro_syntax.h"
#include "console/hex.h"
#include "console/register_table.h"
#include "debug/break_points.h"
#include "debug/run.h"
#include "debug/trace.h"
#include "machine/io_devices.h"
#include "machine/ir_fields.h"
#include "machine/machine_state.h"
#include "machine/step_plan.h"
#include "machine/micro_codes.h"
#include "machine/targets.h"
#include "web/cm_sources.h"
#include "web/json_writer.h"

namespace {

std::string registerName(unsigned n) { return "R" + std::to_string(n); }

// The name of a machine word at a place of the machine state, for the plain
// bus sources and destinations (lbusPlaceOf, rbusPlaceOf, sbusPlaceOf): a
// register of the console's register table, or one of the words that only
// the data path has.
std::string placeName(uint8_t place) {
    const char* const base = reinterpret_cast<const char*>(&machine);
    for (const RegisterEntry& e : registerTable) {
        if (!registerHoldsWord(e)) continue;
        const size_t offset = size_t(reinterpret_cast<const char*>(&registerWord(machine, e)) - base);
        if (offset == place) return std::string(e.name);
    }
    struct Named {
        size_t offset;
        const char* name;
    };
    static const Named named[] = {
        {offsetof(MachineState, zeroWord), "0"},
        {offsetof(MachineState, discardedWord), ""},
        {offsetof(MachineState, fields) + offsetof(MicroFields, ADRS), "ADRS"},
    };
    for (const Named& n : named) {
        if (place == placeOf(n.offset)) return n.name;
    }
    return "?";
}

std::string nameOr(FieldId f, unsigned code, const std::string& fallback) {
    const char* name = codeName(f, code);
    return name != nullptr ? name : fallback;
}

// The IR that phases 3-6 of the word saw, when the state still tells it: IR
// now, with the step of SPEC 10-12 taken back; unknown (false) after SPEC 4,
// which replaced IR with LBUS in phase 7.
bool irBeforeStep(unsigned spec, uint16_t& ir) {
    ir = machine.IR;
    switch (spec) {
        case SpecLoadIR: return false;
        case SpecStepIr45: ir = irFieldStepped(ir, 4, 3); break;
        case SpecStepIr67: ir = irFieldStepped(ir, 6, 3); break;
        case SpecBackIr67: ir = irFieldStepped(ir, 6, 1); break;
        default: break;
    }
    return true;
}

// The IR that phase 8 (the SBUS store) saw: after a load by SPEC 4, before
// the field steps of phase 9.
uint16_t irAtStore(unsigned spec) {
    uint16_t ir = machine.IR;
    if (spec != SpecLoadIR) irBeforeStep(spec, ir);
    return ir;
}

bool inCM(int address) { return address >= 0 && address < memoryWords; }

// Whether the word at `address` could have left CMAR at `cmar`.
bool couldLeadTo(const MicroFields& f, int address, int cmar, int depth, const int32_t* stack) {
    const int pageTarget = pageTargetOf(address, f.ADRS);
    switch (f.SEQ) {
        case SeqJump: return cmar == jumpTargetOf(f.COND, f.ADRS);
        case SeqCall:
            return cmar == jumpTargetOf(f.COND, f.ADRS) &&
                   (depth == cmarStackLimit || (depth > 0 && stack[depth - 1] == address + 1));
        case SeqBranchIfTrue:
        case SeqSkipIfTrue: return cmar == pageTarget || cmar == address + 1;
        case SeqRestartIfTrue: return cmar == pageTarget || cmar == 0;
        case SeqNext: return cmar == address + 1;
        case SeqReturn:
        case SeqDispatchOpcode:
        case SeqDispatchIr45:
        case SeqDispatchIr47: return true;
        default: return cmar == address;
    }
}

// Where the word in MIR ran, from the CMAR it left (see StepPaths).
void findAddress(StepPaths& p, const MicroFields& f) {
    const MachineState& m = machine;
    const int cmar = m.CMAR;
    auto holdsWord = [&](int a) { return inCM(a) ? m.CM[a] == p.word : (a >= 0 && p.word == cmWordMask); };
    auto take = [&](int a, const char* from) {
        if (!holdsWord(a)) return false;
        p.address = a;
        p.addressFrom = from;
        return true;
    };
    if (f.SEQ == SeqNext || p.choice == "next") {
        take(cmar - 1, "next");
        return;
    }
    if (!codeDefined(FieldId::SEQ, f.SEQ)) {
        take(cmar, "same");
        return;
    }
    if (f.SEQ == SeqCall && m.cmarStackDepth > 0 && take(m.cmarStack[m.cmarStackDepth - 1] - 1, "stack")) return;
    int found = -1;
    for (int a = 0; a < memoryWords; ++a) {
        if (m.CM[a] != p.word || !couldLeadTo(f, a, cmar, m.cmarStackDepth, m.cmarStack)) continue;
        if (found >= 0) return;   // more than one: the state does not tell
        found = a;
    }
    if (found >= 0) take(found, "search");
}

// The sequencer's choice, from the CMAR the word left.
void describeSequence(StepPaths& p, const MicroFields& f) {
    const int cmar = machine.CMAR;
    p.target = cmar;
    p.sequence = nameOr(FieldId::SEQ, f.SEQ, "");
    const bool branch = seqOperandOf(f.SEQ) == SeqOperand::Branch;
    if (branch) p.condition = nameOr(FieldId::COND, f.COND, "COND=" + std::to_string(f.COND));
    if (branch && !codeDefined(FieldId::COND, f.COND)) p.undefined.push_back("COND");
    // A branch to the page goes to page + ADRS in the page of the word, which
    // is the page of the CMAR it left.
    const bool atPageTarget = pageTargetOf(cmar, f.ADRS) == cmar;
    switch (f.SEQ) {
        case SeqNext: p.choice = "next"; break;
        case SeqJump:
        case SeqCall: p.choice = "target"; break;
        case SeqReturn: p.choice = "return"; break;
        case SeqDispatchOpcode:
        case SeqDispatchIr45:
        case SeqDispatchIr47: p.choice = "dispatch"; break;
        case SeqBranchIfTrue:
        case SeqSkipIfTrue: {
            // Both ways lead to CMAR when the target is the next address;
            // the condition is then not known.
            const bool alsoNext = atPageTarget && inCM(cmar - 1) && machine.CM[cmar - 1] == p.word &&
                                  pageStart(cmar - 1) == pageStart(cmar);
            p.choice = atPageTarget ? "target" : "next";
            if (!alsoNext) p.conditionHeld = (atPageTarget == (f.SEQ == SeqBranchIfTrue)) ? 1 : 0;
            break;
        }
        case SeqRestartIfTrue:
            p.choice = cmar == 0 && !atPageTarget ? "restart" : "target";
            if (!(cmar == 0 && atPageTarget)) p.conditionHeld = cmar == 0 ? 1 : 0;
            break;
        default:
            p.choice = "stay";
            p.sequence = "SEQ=" + std::to_string(f.SEQ);
            p.undefined.push_back("SEQ");
            break;
    }
}

void describeDataPath(StepPaths& p, const MicroFields& f) {
    // RSRC 11 takes bits 24-39 as its constant: SPEC counts as 15 then.
    const unsigned spec = f.RSRC == RsrcConstant ? SpecNothing : f.SPEC;
    uint16_t ir = 0;
    const bool irKnown = irBeforeStep(spec, ir);

    if (f.LSRC == LsrcIrRegister || f.LSRC == LsrcIrPartner) {
        const bool partner = f.LSRC == LsrcIrPartner;
        p.lbus = irKnown ? registerName((irField67(ir) + partner) & 3u) : (partner ? "R(IR67+1)" : "R(IR67)");
    } else if (f.LSRC == LsrcMemory) {
        p.lbus = "MM";
        p.readTaken = true;
    } else {
        p.lbus = placeName(lbusPlaceOf(f.LSRC));
    }

    if (f.RSRC == RsrcIrRegister || f.RSRC == RsrcIrPartner) {
        const bool partner = f.RSRC == RsrcIrPartner;
        p.rbus = irKnown ? registerName((irField45(ir) + partner) & 3u) : (partner ? "R(IR45+1)" : "R(IR45)");
    } else if (f.RSRC == RsrcConstant) {
        p.rbus = "CONST";
    } else if (!codeDefined(FieldId::RSRC, f.RSRC)) {
        p.undefined.push_back("RSRC");
    } else {
        p.rbus = placeName(rbusPlaceOf(f.RSRC));
    }

    unsigned function = f.ALUF;
    if (f.ALUF == AlufFromIr) {
        p.aluFromIr = true;
        function = irKnown ? irAluFunction(ir) : AlufFromIr;
    }
    if (function == AlufFromIr && !irKnown) {
        p.alu = codeName(FieldId::ALUF, AlufFromIr);
    } else if (function == AlufFromIr || !codeDefined(FieldId::ALUF, function)) {
        p.undefined.push_back("ALUF");
    } else {
        p.alu = nameOr(FieldId::ALUF, function, "");
    }
    p.carryIn = spec == SpecCarryFromCRY ? "CRY" : spec == SpecCarryOne ? "1" : "0";

    if (!codeDefined(FieldId::SHFT, f.SHFT)) p.undefined.push_back("SHFT");
    else p.shift = nameOr(FieldId::SHFT, f.SHFT, "");

    if (f.SDST >= SdstIr45Register && f.SDST <= SdstIr67Partner) {
        const uint16_t irStore = irAtStore(spec);
        const unsigned field = f.SDST <= SdstIr45Partner ? irField45(irStore) : irField67(irStore);
        const bool partner = f.SDST == SdstIr45Partner || f.SDST == SdstIr67Partner;
        p.sbus = registerName((field + partner) & 3u);
    } else if (!codeDefined(FieldId::SDST, f.SDST)) {
        p.undefined.push_back("SDST");
    } else {
        p.sbus = placeName(sbusPlaceOf(f.SDST));
    }

    if (!codeDefined(FieldId::MEMC, f.MEMC)) p.undefined.push_back("MEMC");
    else if (f.MEMC != MemcNothing) p.memory = codeName(FieldId::MEMC, f.MEMC);

    if (spec != SpecNothing) p.special = nameOr(FieldId::SPEC, spec, "");
    if (spec == SpecLoadIOBUS) {
        p.io = codeName(FieldId::SPEC, SpecLoadIOBUS);
    } else if (spec == SpecIoInstruction) {
        switch (ioRequestOf(machine.IR)) {
            case IoRequest::Input: p.io = "INPUT"; break;
            case IoRequest::Output: p.io = "OUTPUT"; break;
            default: p.io = "BADIO"; break;
        }
    }
}

// A device file: its name, whether it is open, and how many bytes of it
// have been read or written (`counted` names that figure).
void deviceJson(Json& j, std::string_view name, std::string_view file, bool isOpen, FILE* stream,
                std::string_view counted) {
    key(j, name);
    open(j, '{');
    field(j, "file", file);
    booleanField(j, "open", isOpen);
    numberField(j, counted, isOpen && stream != nullptr ? std::ftell(stream) : 0);
    close(j, '}');
}

bool pointAtAddress(const PointEntry* entries, int address) {
    for (int i = 0; i < pointTableSize; ++i) {
        if (entries[i].used && entries[i].address == address) return true;
    }
    return false;
}

void pointList(Json& j, std::string_view name, const PointEntry* entries, bool active) {
    key(j, name);
    open(j, '{');
    key(j, "active");
    boolean(j, active);
    key(j, "addresses");
    open(j, '[');
    for (int i = 0; i < pointTableSize; ++i) {
        if (entries[i].used) value(j, formatHex3(unsigned(entries[i].address) & 0xFFF));
    }
    close(j, ']');
    close(j, '}');
}

// The first address of a window of `size` addresses of 0-3FF around
// `center`, `before` of them before it.
int windowStart(int center, int before, int size) {
    int start = center - before;
    if (start > memoryWords - size) start = memoryWords - size;
    if (start < 0) start = 0;
    return start;
}

constexpr int cmWindow = 16;
constexpr int mmWindow = 12;

// Main memory and IR read in the instruction set of the loaded microprogram
// (none when its source declares none).
struct ProgramView {
    std::shared_ptr<const FolderSource> loaded;   // held while the picture is made
    const InstructionSet* set = nullptr;
    std::string source;                     // the microprogram source that declares it
    std::vector<uint16_t> words;            // MM
    std::vector<DecodedWord> decoded;       // what each word of MM is (empty without a set)
    const InstructionDecl* current = nullptr;   // the instruction in IR
    int currentAddress = -1;                // where it stands in MM, when the state tells

    std::string instructionAt(int address) const {
        if (set == nullptr || decoded[size_t(address)].decl == nullptr) return "";
        const InstructionDecl& d = *decoded[size_t(address)].decl;
        const uint16_t second = d.words == 2 && address + 1 < memoryWords ? words[size_t(address) + 1] : 0;
        return instructionText(*set, d, words[size_t(address)], second);
    }
};

// MM read as instructions, from address 0 on with `starts` beginning
// instructions. The last reading is kept: between two pictures MM and the
// anchors seldom change, and reading all of MM again costs more than the
// rest of the picture.
const std::vector<DecodedWord>& decodedMemory(const std::shared_ptr<const InstructionSet>& set,
                                              const std::vector<uint16_t>& words, const std::vector<unsigned>& starts) {
    static std::shared_ptr<const InstructionSet> lastSet;   // held, so no other set takes its place
    static std::vector<uint16_t> lastWords;
    static std::vector<unsigned> lastStarts;
    static std::vector<DecodedWord> last;
    if (set != lastSet || words != lastWords || starts != lastStarts) {
        last = decodeMemory(*set, words, std::vector<bool>(words.size(), true), starts);
        lastSet = set;
        lastWords = words;
        lastStarts = starts;
    }
    return last;
}

// The instruction in IR came from MM at PC - 1 (PC went past it in the
// fetch) or, for one of two words, PC - 2 (its second word read too). MM is
// read from address 0 on, with that address and PC beginning instructions,
// unless PC stands on the second word of the instruction in IR.
ProgramView programView() {
    ProgramView v;
    // The loaded microprogram's source is the first of the folder's sources
    // whose words are all in CM.
    const SourcesInCM loaded = sourcesInCM();
    if (loaded.empty() || !loaded.front()->assembly.instructionSet) return v;
    v.loaded = loaded.front();
    v.set = v.loaded->assembly.instructionSet.get();
    v.source = v.loaded->name;
    const MachineState& m = machine;
    v.words.assign(m.MM, m.MM + memoryWords);
    v.current = decodeFirstWord(*v.set, m.IR);
    const int pc = int(m.PC);
    if (v.current != nullptr) {
        for (int back = 1; back <= v.current->words && v.currentAddress < 0; ++back) {
            const int at = pc - back;
            if (at >= 0 && at < memoryWords && m.MM[at] == m.IR && at + v.current->words <= memoryWords) {
                v.currentAddress = at;
            }
        }
    }
    std::vector<unsigned> starts;
    if (v.currentAddress >= 0) starts.push_back(unsigned(v.currentAddress));
    const bool pcInsideCurrent = v.currentAddress >= 0 && pc < v.currentAddress + v.current->words;
    if (pc < memoryWords && !pcInsideCurrent) starts.push_back(unsigned(pc));
    v.decoded = decodedMemory(v.loaded->assembly.instructionSet, v.words, starts);
    return v;
}

void instructionJson(Json& j, const ProgramView& v) {
    const MachineState& m = machine;
    key(j, "program");
    open(j, '{');
    field(j, "source", v.source);
    key(j, "current");
    open(j, '{');
    field(j, "word", formatWord(m.IR));
    std::string text;
    std::string address;
    if (v.current != nullptr && v.currentAddress >= 0) {
        text = v.instructionAt(v.currentAddress);
        address = formatHex4(unsigned(v.currentAddress));
    } else if (v.current != nullptr) {
        text = instructionTextFromFirstWord(*v.set, *v.current, m.IR);
    }
    fields(j, {{"name", v.current != nullptr ? v.current->name : ""}, {"text", text}, {"address", address}});
    close(j, '}');
    close(j, '}');
}

void mmWindowJson(Json& j, std::string_view name, unsigned center, const ProgramView& program) {
    const MachineState& m = machine;
    key(j, name);
    open(j, '{');
    key(j, "inside");
    boolean(j, center < unsigned(memoryWords));
    key(j, "words");
    open(j, '[');
    const int start = windowStart(center < unsigned(memoryWords) ? int(center) : memoryWords - 1, 3, mmWindow);
    for (int a = start; a < start + mmWindow; ++a) {
        open(j, '{');
        field(j, "address", formatHex4(unsigned(a)));
        field(j, "word", formatWord(m.MM[a]));
        key(j, "mar");
        boolean(j, unsigned(a) == m.MAR);
        key(j, "pc");
        boolean(j, unsigned(a) == m.PC);
        field(j, "instruction", program.instructionAt(a));
        booleanField(j, "second", program.set != nullptr && program.decoded[size_t(a)].secondWord);
        close(j, '}');
    }
    close(j, ']');
    close(j, '}');
}

// Whether `name` is a register of D's register line.
bool onRegisterLine(const std::string& name) {
    for (const RegisterEntry& e : registerTable) {
        if (e.line == ListingLine::Registers && e.name == name) return true;
    }
    return false;
}

// Whether some code of a bus field puts the word at `name`'s place on its
// bus (or, for SDST, takes SBUS into it), by the engine's own places.
template <typename PlaceOf>
bool someCodeReaches(FieldId f, PlaceOf placeOfCode, const std::string& name) {
    for (unsigned code = 0; code <= fieldMaxCode(f); ++code) {
        if (codeDefined(f, code) && placeName(placeOfCode(code)) == name) return true;
    }
    return false;
}

// What the view draws and types that does not change while the program
// runs: the fields of MIR in their order, the registers beside the buses
// (every register of D's register line that an LSRC code puts on LBUS, in
// the order of those codes) with the buses they connect to, the depth of the
// CMAR stack, and the R dialog's answers that continue where the machine
// stands, that set no step limit, and the largest step limit.
std::string machineLayoutJson() {
    Json j;
    open(j, '{');
    key(j, "fields");
    open(j, '[');
    for (const FieldLayout& layout : fieldLayouts) value(j, layout.name);
    close(j, ']');
    key(j, "registers");
    open(j, '[');
    std::vector<std::string> rows;
    for (unsigned code = 0; code <= fieldMaxCode(FieldId::LSRC); ++code) {
        const std::string name = placeName(lbusPlaceOf(code));
        if (!codeDefined(FieldId::LSRC, code) || !onRegisterLine(name)) continue;
        if (std::find(rows.begin(), rows.end(), name) != rows.end()) continue;
        rows.push_back(name);
        open(j, '{');
        field(j, "name", name);
        booleanField(j, "lbus", true);
        booleanField(j, "rbus", someCodeReaches(FieldId::RSRC, rbusPlaceOf, name));
        booleanField(j, "sbus", someCodeReaches(FieldId::SDST, sbusPlaceOf, name));
        close(j, '}');
    }
    close(j, ']');
    numberField(j, "cmarStackDepth", cmarStackLimit);
    key(j, "run");
    open(j, '{');
    field(j, "continue", continueAnswer);
    numberField(j, "noLimit", noLimitAnswer);
    numberField(j, "largestLimit", std::numeric_limits<decltype(RunLimits::maxSteps)>::max());
    close(j, '}');
    close(j, '}');
    return j.text;
}

}  // namespace

StepPaths describeLastStep() {
    const MachineState& m = machine;
    StepPaths p;
    p.ran = m.microinstructionRan;
    p.word = m.MIR;
    const MicroFields f = decodeMicroWord(m.MIR);
    describeSequence(p, f);
    describeDataPath(p, f);
    findAddress(p, f);
    // Branch targets are written relative to the word's page; when the
    // address is not known, the page of the CMAR it left is that page for
    // every branch to the page.
    const unsigned at = p.address >= 0 ? unsigned(p.address) : unsigned(m.CMAR) & 0x3FFu;
    p.source = disassembleMicroWord(p.word, at, {});
    return p;
}

std::string machineViewJson() {
    const MachineState& m = machine;
    Json j;
    open(j, '{');

    // Every register but the flags with its whole value, then the register
    // and bus lines exactly as D lists them, then the buses and the flags.
    auto values = [&](ListingLine line) {
        open(j, '{');
        for (const RegisterEntry& e : registerTable) {
            if (e.line == line && e.form != RegisterForm::Flags) {
                field(j, e.name, formatHexDigits(registerValue(m, e), e.digits));
            }
        }
        close(j, '}');
    };
    key(j, "registers");
    values(ListingLine::Registers);

    char line[listingLineRoom];
    key(j, "listing");
    open(j, '{');
    field(j, "registers", std::string_view(line, size_t(putListingValueLine(line, ListingLine::Registers, m) - line)));
    field(j, "buses", std::string_view(line, size_t(putListingValueLine(line, ListingLine::Buses, m) - line)));
    close(j, '}');

    key(j, "buses");
    values(ListingLine::Buses);

    key(j, "flags");
    open(j, '{');
    for (const FlagEntry& flag : flagTable) field(j, flag.name, m.*flag.place ? "1" : "0");
    close(j, '}');

    key(j, "cmarStack");
    open(j, '{');
    key(j, "depth");
    number(j, m.cmarStackDepth);
    key(j, "entries");
    open(j, '[');
    for (int i = 0; i < m.cmarStackDepth; ++i) value(j, formatHex3(unsigned(m.cmarStack[i]) & 0xFFFu));
    close(j, ']');
    close(j, '}');

    const MicroFields mirFields = decodeMicroWord(m.MIR);
    key(j, "mir");
    open(j, '{');
    field(j, "word", formatCMWord(m.MIR));
    key(j, "fields");
    open(j, '[');
    const unsigned codes[fieldCount] = {mirFields.LSRC, mirFields.RSRC, mirFields.ALUF, mirFields.SHFT,
                                        mirFields.SDST, mirFields.MEMC, mirFields.SEQ,  mirFields.COND,
                                        mirFields.SPEC, mirFields.ADRS};
    for (int i = 0; i < fieldCount; ++i) {
        const FieldId id = FieldId(i);
        open(j, '{');
        field(j, "name", layoutOf(id).name);
        key(j, "code");
        number(j, codes[i]);
        field(j, "hex", id == FieldId::ADRS ? formatHex3(codes[i]) : std::string(1, hexDigitChar(int(codes[i]))));
        field(j, "meaning", id == FieldId::ADRS ? std::string() : nameOr(id, codes[i], ""));
        close(j, '}');
    }
    close(j, ']');
    close(j, '}');

    const StepPaths p = describeLastStep();
    key(j, "last");
    open(j, '{');
    booleanField(j, "ran", p.ran);
    const std::string address = p.address >= 0 ? formatHex3(unsigned(p.address)) : "";
    fields(j, {{"word", formatCMWord(p.word)}, {"address", address}, {"addressFrom", p.addressFrom}, {"source", p.source}});
    key(j, "paths");
    open(j, '{');
    fields(j, {{"lbus", p.lbus}, {"rbus", p.rbus}, {"alu", p.alu}});
    booleanField(j, "aluFromIr", p.aluFromIr);
    fields(j, {{"carryIn", p.carryIn}, {"shift", p.shift}, {"sbus", p.sbus}, {"memory", p.memory}});
    booleanField(j, "readTaken", p.readTaken);
    fields(j, {{"special", p.special}, {"io", p.io}, {"sequence", p.sequence}, {"condition", p.condition}});
    numberField(j, "conditionHeld", p.conditionHeld);
    fields(j, {{"choice", p.choice}, {"target", formatHex3(unsigned(p.target) & 0xFFFu)}});
    stringList(j, "undefined", p.undefined);
    close(j, '}');
    close(j, '}');

    const char* const memStates[] = {"IDLE", "READ", "WRITE"};
    const char* const ioStates[] = {"IDLE", "INPUT", "OUTPUT"};
    key(j, "memory");
    open(j, '{');
    field(j, "state", memStates[m.memState]);
    field(j, "MAR", formatHex4(m.MAR));
    close(j, '}');

    key(j, "io");
    open(j, '{');
    field(j, "state", ioStates[m.ioState]);
    field(j, "IOBUS", formatWord(m.IOBUS));
    deviceJson(j, "cardReader", cardFileName, m.cardFileOpen, m.cardFile, "read");
    deviceJson(j, "printer", printerFileName, m.printerFileOpen, m.printerFile, "written");
    close(j, '}');

    pointList(j, "breakPoints", breakPoints, breakCheckEnabled);
    pointList(j, "tracePoints", tracePoints, tracePointMode);

    key(j, "cm");
    open(j, '[');
    const int cmar = m.CMAR;
    const int cmStart = windowStart(inCM(cmar) ? cmar : memoryWords - 1, 5, cmWindow);
    for (int a = cmStart; a < cmStart + cmWindow; ++a) {
        open(j, '{');
        field(j, "address", formatHex3(unsigned(a)));
        field(j, "word", formatCMWord(m.CM[a]));
        field(j, "source", disassembleMicroWord(m.CM[a], unsigned(a), {}));
        booleanField(j, "cmar", a == cmar);
        booleanField(j, "last", p.ran && a == p.address);
        booleanField(j, "break", pointAtAddress(breakPoints, a));
        booleanField(j, "trace", pointAtAddress(tracePoints, a));
        close(j, '}');
    }
    close(j, ']');

    const ProgramView program = programView();
    instructionJson(j, program);
    key(j, "mm");
    open(j, '{');
    mmWindowJson(j, "aroundMAR", m.MAR, program);
    mmWindowJson(j, "aroundPC", m.PC, program);
    close(j, '}');

    static const std::string layout = machineLayoutJson();
    key(j, "machine");
    raw(j, layout);

    close(j, '}');
    return j.text;
}

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_view_json() {
    static std::string copy;
    copy = machineViewJson();
    return copy.c_str();
}
#endif
