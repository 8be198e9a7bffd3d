// torix5-view-record: runs a console session in-process and writes the data
// path view's picture of the machine at every point where the console waits
// for a line, as a JSON array. The preview page of the view and its browser
// test replay these pictures, so what they show comes from a real session.
//
//   torix5-view-record SESSION OUT.json
//
// The session runs in the current folder, as `torix5 < SESSION` would
// there: the files it loads lie there, and the files it writes go there.
// Each entry holds the
// console output since the previous entry ("output"), the line that the
// session types next ("next", absent at the end) and the picture ("view").
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/command_loop.h"
#include "console/console_io.h"
#include "web/machine_view.h"

namespace {

std::string sessionOutput;
size_t outputTaken = 0;
std::vector<std::string> sessionLines;
size_t linesRead = 0;
std::string entries;

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void takePicture() {
    if (!entries.empty()) entries += ",\n";
    entries += "{\"output\":" + jsonString(sessionOutput.substr(outputTaken));
    outputTaken = sessionOutput.size();
    if (linesRead < sessionLines.size()) entries += ",\"next\":" + jsonString(sessionLines[linesRead]);
    ++linesRead;
    entries += ",\"view\":" + machineViewJson() + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: torix5-view-record SESSION OUT.json\n");
        return 2;
    }
    const std::filesystem::path session = std::filesystem::absolute(argv[1]);
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::ifstream in(session, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "torix5-view-record: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string input = text.str();
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        sessionLines.push_back(line);
    }

    consoleAttachStrings(input, &sessionOutput);
    consoleBeforeRead = takePicture;
    commandLoop();
    consoleFlush();
    consoleBeforeRead = nullptr;

    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << "[\n" << entries << "\n]\n";
    if (!file) {
        std::fprintf(stderr, "torix5-view-record: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
