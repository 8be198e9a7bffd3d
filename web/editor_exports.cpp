// What the page's worker asks of the program for the editor: the
// microassembler's command, run on the working folder exactly as torix5-asm
// runs (the same options, files and messages), the words of its language,
// and the source lines of the microprogram in CM.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "asm/command_line.h"
#include "asm/language_words.h"
#include "web/cm_sources.h"
#include "web/json_writer.h"

namespace {

// What the last command wrote to its standard output and standard error.
std::string commandOutput;
std::string commandMessages;
std::string jsonText;

}  // namespace

// Runs torix5-asm with `argc` arguments (without the program's name), in the
// working folder. Gives its exit status; its output and messages stay until
// the next command.
extern "C" EMSCRIPTEN_KEEPALIVE int torix5_asm_command(int argc, const char* const* argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runAssemblerCommand(arguments, out, err);
    commandOutput = out.str();
    commandMessages = err.str();
    return status;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_asm_output() { return commandOutput.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int torix5_asm_output_size() { return int(commandOutput.size()); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_asm_messages() { return commandMessages.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int torix5_asm_messages_size() { return int(commandMessages.size()); }

// folderSourceKind(): 1 for a main-memory source, 0 for a microprogram, -1
// for a file that cannot be read.
extern "C" EMSCRIPTEN_KEEPALIVE int torix5_asm_source_kind(const char* name) { return folderSourceKind(name); }

// The words of the language by kind, as {"alu": ["ADD", ...], ...}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_asm_language() {
    Json j;
    open(j, '{');
    for (const auto& [kind, words] : languageWords()) stringList(j, kind, words);
    close(j, '}');
    jsonText = j.text;
    return jsonText.c_str();
}

// cmSourcesJson(): CMAR, the break points and the loaded sources' lines.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torix5_cm_sources() {
    jsonText = cmSourcesJson();
    return jsonText.c_str();
}
