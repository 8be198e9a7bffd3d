/*
 * Turns check results into reports: PASS and FAIL lines, a summary, a class table, JUnit XML and
 * Gradescope JSON. It also holds the line-based text that carries a FolderResult back from a
 * worker, and the replay folders written for failures. Results run parallel to the check files:
 * folder.files[f][c] belongs to files[f].checks[c]. The reports stop at the shorter of the two
 * lists, so a check without a result earns nothing. encodeFolderResult and decodeFolderResult must
 * agree on the record kinds folder, file, check, failure and end.
 */
#include "check/report.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "check/work_dir.h"

namespace {

// The text after the last slash, or the whole path when it has none.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A check file's name without its folder and its ".check".
std::string stem(const std::string& path) {
    std::string name = baseName(path);
    const size_t dot = name.rfind(".check");
    // The suffix is cut only when ".check" ends the name and something stands before it: "a.check"
    // gives "a", while ".check" and "a.checker" stay whole.
    if (dot != std::string::npos && dot + 6 == name.size() && dot > 0) name.resize(dot);
    return name;
}

// A short write and a failing close both count as failure, and the file is closed in either case;
// `problem` gets the path and the reason.
bool writeBytes(const std::string& path, const std::string& bytes, std::string& problem) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        problem = path + ": cannot be written";
        return false;
    }
    return true;
}

// Empties a replay folder of an earlier run (one that holds a session.txt),
// so that no file of an older failure stays beside the new session.
void emptyReplayFolder(const std::string& directory) {
    struct stat info;
    // Only a folder that holds session.txt counts as a replay folder; any other directory is left
    // untouched.
    if (::stat((directory + "/session.txt").c_str(), &info) != 0) return;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = directory + "/" + name;
        // lstat with S_ISREG keeps subfolders and symbolic links out of the deletion. The names
        // are gathered first and removed after closedir, so the directory does not change while it
        // is being read.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : names) ::unlink(path.c_str());
}

// Text fields of the encoded results stand on one line: tabs, line ends and
// backslashes are written as \t, \n and \\.
std::string escapeField(const std::string& text) {
    // A real tab becomes the two characters backslash and t, while a literal backslash is doubled,
    // so the two cannot be confused when decoding.
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out.push_back(c);
    }
    return out;
}

std::string unescapeField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end of the field is kept as it is. Otherwise the next character
        // decides: t and n become tab and line end, and any other character, such as a second
        // backslash, stands for itself.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c);
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Every tab splits, so n tabs give n+1 fields, and an empty line gives one empty field.
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The points of every check in every check file: the most one folder can earn.
int totalPoints(const std::vector<CheckFile>& files) {
    int points = 0;
    for (const CheckFile& file : files) {
        for (const Check& check : file.checks) points += check.points;
    }
    return points;
}

int earnedPoints(const std::vector<CheckFile>& files, const FolderResult& folder) {
    int points = 0;
    // Only pairs present on both sides count, so extra results or checks without a result add
    // nothing.
    for (size_t f = 0; f < files.size() && f < folder.files.size(); ++f) {
        for (size_t c = 0; c < files[f].checks.size() && c < folder.files[f].size(); ++c) {
            if (folder.files[f][c].passed) points += files[f].checks[c].points;
        }
    }
    return points;
}

std::string checkTitle(const CheckFile& file, const Check& check) {
    return file.path + ":" + std::to_string(check.line) + ": " + check.name;
}

std::string failureText(const CheckFile& file, const Failure& failure) {
    return file.path + ":" + std::to_string(failure.line) + ": " + failure.text;
}

// XML text: the five markup characters as entities, and the control
// characters XML 1.0 cannot hold as "?".
std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Bytes below 0x20 other than line end and tab become "?". Bytes of 0x80 and above
            // pass through unchanged, so UTF-8 text survives.
            default: out.push_back(u < 0x20 && c != '\n' && c != '\t' ? '?' : c);
        }
    }
    return out;
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// A check's failures, one to a line, and where its replay is.
std::string failureLines(const CheckFile& file, const CheckResult& result, const std::string& indent) {
    std::string text;
    for (const Failure& failure : result.failures) text += indent + failureText(file, failure) + "\n";
    // The replay line follows the failures only when a session file was written.
    if (!result.replay.empty()) text += indent + "replay: " + result.replay + "\n";
    return text;
}

}  // namespace

std::string encodeFolderResult(const FolderResult& result) {
    // One record per line. "file" starts a new check file's list, "check\t1|0\treplay" adds a
    // check to the latest file, "failure\tline\ttext" adds a failure to the latest check, and
    // "end" closes the text. One file with one passing check and no replay gives folder\tX,
    // file\t0, check\t1\t, end.
    std::string text = "folder\t" + escapeField(result.label) + "\n";
    for (size_t f = 0; f < result.files.size(); ++f) {
        // The number after "file" is not read back; decoding only counts the file records.
        text += "file\t" + std::to_string(f) + "\n";
        for (const CheckResult& check : result.files[f]) {
            text += std::string("check\t") + (check.passed ? "1" : "0") + "\t" + escapeField(check.replay) + "\n";
            for (const Failure& failure : check.failures) {
                text += "failure\t" + std::to_string(failure.line) + "\t" + escapeField(failure.text) + "\n";
            }
        }
    }
    return text + "end\n";
}

bool decodeFolderResult(const std::string& text, FolderResult& result) {
    // Starting from an empty result keeps a failed decode from mixing with the earlier contents.
    result = FolderResult{};
    size_t start = 0;
    bool ended = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without '\n' rejects the whole text, so output cut off in mid line is not
        // accepted.
        if (end == std::string::npos) return false;
        const std::vector<std::string> fields = splitTabs(text.substr(start, end - start));
        start = end + 1;
        // splitTabs always yields at least one field, so fields[0] exists; an empty line matches
        // no kind and fails.
        const std::string& kind = fields[0];
        if (kind == "folder" && fields.size() == 2) {
            result.label = unescapeField(fields[1]);
        } else if (kind == "file" && fields.size() == 2) {
            result.files.emplace_back();
        } else if (kind == "check" && fields.size() == 3 && !result.files.empty()) {
            CheckResult check;
            check.passed = fields[1] == "1";
            check.replay = unescapeField(fields[2]);
            result.files.back().push_back(check);
        } else if (kind == "failure" && fields.size() == 3 && !result.files.empty() && !result.files.back().empty()) {
            // atoi gives 0 for a line field that is not a number.
            result.files.back().back().failures.push_back({std::atoi(fields[1].c_str()), unescapeField(fields[2])});
        } else if (kind == "end" && fields.size() == 1) {
            ended = true;
        } else {
            return false;
        }
    }
    // The text is accepted only if an end record was seen; records after it are still read.
    return ended;
}

// Builds the same shape as a real result, with a list per check file and an entry per check. Each
// entry is not passed and carries the reason at the check's own line, so tables and points still
// line up with the check files.
FolderResult failedFolder(const std::string& label, const std::vector<CheckFile>& files, const std::string& reason) {
    FolderResult result;
    result.label = label;
    for (const CheckFile& file : files) {
        result.files.emplace_back();
        for (const Check& check : file.checks) {
            CheckResult failed;
            failed.failures.push_back({check.line, reason});
            result.files.back().push_back(failed);
        }
    }
    return result;
}

std::string replayFolderName(const CheckFile& file, int checkIndex) {
    std::string slug;
    // Lowercase letters and digits are kept and uppercase letters are lowered. Each run of other
    // characters becomes one hyphen, with none leading. The slug stops at 40 characters and
    // trailing hyphens are dropped. For example, check index 1 named "ADD Rb,#w(Ra):" in
    // tests/alu.check gives "alu/02-add-rb-w-ra".
    for (char c : file.checks[size_t(checkIndex)].name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            slug.push_back(char(c - 'A' + 'a'));
        } else if (plain) {
            slug.push_back(c);
        } else if (!slug.empty() && slug.back() != '-') {
            slug.push_back('-');
        }
        if (slug.size() >= 40) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    char number[16];
    // checkIndex counts from 0, so the folder number is one more; %02d pads to two digits, and
    // larger numbers simply grow wider.
    std::snprintf(number, sizeof number, "%02d", checkIndex + 1);
    return stem(file.path) + "/" + number + (slug.empty() ? "" : "-" + slug);
}

std::string writeReplay(const std::string& directory, const Replay& replay, std::string& problem) {
    // An earlier replay here is emptied before the new files go in, and session.txt is written
    // last; its path is what the caller gets back.
    if (!makeDirectories(directory, problem)) return "";
    emptyReplayFolder(directory);
    for (const ReplayFile& file : replay.files) {
        if (!writeBytes(directory + "/" + file.name, file.bytes, problem)) return "";
    }
    const std::string session = directory + "/session.txt";
    if (!writeBytes(session, replay.session, problem)) return "";
    return session;
}

std::string checkLines(const CheckFile& file, const Check& check, const CheckResult& result) {
    // A failing check adds its failures and replay, indented by six blanks so they line up under
    // the title after "FAIL  ".
    if (result.passed) return "PASS  " + checkTitle(file, check) + "\n";
    return "FAIL  " + checkTitle(file, check) + "\n" + failureLines(file, result, "      ");
}

std::string summaryLine(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders) {
    int checks = 0;
    int passed = 0;
    int points = 0;
    for (const FolderResult& folder : folders) {
        for (const auto& results : folder.files) {
            for (const CheckResult& result : results) {
                // Checks are counted over all folders, and the total is one folder's points times
                // the number of folders: 2 folders over files worth 10 points give "of 20 points".
                ++checks;
                passed += result.passed;
            }
        }
        points += earnedPoints(files, folder);
    }
    const int total = totalPoints(files) * int(folders.size());
    return std::to_string(checks) + (checks == 1 ? " check: " : " checks: ") + std::to_string(passed) + " passed, " +
           std::to_string(checks - passed) + " failed; " + std::to_string(points) + " of " + std::to_string(total) +
           " points\n";
}

std::string classTable(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders) {
    std::string text = "checks:\n";
    int number = 0;
    for (const CheckFile& file : files) {
        for (const Check& check : file.checks) {
            char line[32];
            // Checks are numbered from 1 across all check files, in file order; these numbers are
            // the columns below.
            std::snprintf(line, sizeof line, "%4d  ", ++number);
            text += line + checkTitle(file, check) + " (" + std::to_string(check.points) +
                    (check.points == 1 ? " point)\n" : " points)\n");
        }
    }
    // The width is at least 6 so that "folder" fits; padded then adds two blanks after the widest
    // label.
    size_t labelWidth = 6;
    for (const FolderResult& folder : folders) labelWidth = std::max(labelWidth, folder.label.size());
    // The check numbers' last digits over the columns, in groups of ten.
    auto padded = [&](const std::string& label) { return label + std::string(labelWidth + 2 - label.size(), ' '); };
    std::string heading = padded("folder");
    // Each column shows the last digit of its check number, with a blank after every tenth column
    // except the last: 12 checks give "1234567890 12". Rows follow the same rule, so each '+' or
    // '-' stands under its digit.
    for (int n = 1; n <= number; ++n) {
        heading.push_back(char('0' + n % 10));
        if (n % 10 == 0 && n < number) heading.push_back(' ');
    }
    const int total = totalPoints(files);
    const std::string totalText = std::to_string(total);
    text += "\n" + heading + "  points\n";
    for (const FolderResult& folder : folders) {
        std::string row = padded(folder.label);
        int n = 0;
        for (size_t f = 0; f < files.size(); ++f) {
            for (size_t c = 0; c < files[f].checks.size(); ++c) {
                // A check without a result in this folder shows as '-'.
                const bool passed = f < folder.files.size() && c < folder.files[f].size() && folder.files[f][c].passed;
                row.push_back(passed ? '+' : '-');
                ++n;
                if (n % 10 == 0 && n < number) row.push_back(' ');
            }
        }
        std::string earned = std::to_string(earnedPoints(files, folder));
        // The earned points are right-aligned to the width of the total, so " 7/10" and "10/10"
        // line up.
        row += "  " + std::string(totalText.size() > earned.size() ? totalText.size() - earned.size() : 0, ' ') +
               earned + "/" + totalText + "\n";
        text += row;
    }
    // Why each folder failed: its first failure, and how many checks failed.
    std::string reasons;
    for (const FolderResult& folder : folders) {
        int failed = 0;
        std::string first;
        for (size_t f = 0; f < files.size() && f < folder.files.size(); ++f) {
            for (size_t c = 0; c < folder.files[f].size() && c < files[f].checks.size(); ++c) {
                const CheckResult& result = folder.files[f][c];
                if (result.passed) continue;
                // Only the first failing check's name and first failure are kept, and the rest are
                // just counted. A failing check with no failure text shows "failed".
                if (failed++ == 0) {
                    first = files[f].checks[c].name + ": " +
                            (result.failures.empty() ? "failed" : failureText(files[f], result.failures[0]));
                }
            }
        }
        if (failed == 0) continue;
        reasons += padded(folder.label) + first;
        // For example, three failed checks give "(2 more failed)".
        if (failed > 1) reasons += " (" + std::to_string(failed - 1) + " more failed)";
        reasons += "\n";
    }
    if (!reasons.empty()) text += "\nfirst failure of each folder:\n" + reasons;
    return text;
}

std::string junitXml(const std::vector<CheckFile>& files, const std::vector<FolderResult>& folders) {
    // The totals count every result of every folder.
    int tests = 0;
    int failures = 0;
    for (const FolderResult& folder : folders) {
        for (const auto& results : folder.files) {
            for (const CheckResult& result : results) {
                ++tests;
                failures += !result.passed;
            }
        }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"torix5-check\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
           std::to_string(failures) + "\" errors=\"0\">\n";
    for (const FolderResult& folder : folders) {
        int folderTests = 0;
        int folderFailures = 0;
        for (const auto& results : folder.files) {
            for (const CheckResult& result : results) {
                ++folderTests;
                folderFailures += !result.passed;
            }
        }
        xml += "  <testsuite name=\"" + xmlText(folder.label) + "\" tests=\"" + std::to_string(folderTests) +
               "\" failures=\"" + std::to_string(folderFailures) + "\" errors=\"0\" skipped=\"0\">\n";
        xml += "    <properties>\n      <property name=\"points\" value=\"" +
               std::to_string(earnedPoints(files, folder)) + "\"/>\n      <property name=\"max_points\" value=\"" +
               std::to_string(totalPoints(files)) + "\"/>\n    </properties>\n";
        for (size_t f = 0; f < files.size() && f < folder.files.size(); ++f) {
            for (size_t c = 0; c < files[f].checks.size() && c < folder.files[f].size(); ++c) {
                const Check& check = files[f].checks[c];
                const CheckResult& result = folder.files[f][c];
                // classname joins the folder label and the file's stem with a dot, for example
                // "alice.alu".
                xml += "    <testcase classname=\"" + xmlText(folder.label + "." + stem(files[f].path)) +
                       "\" name=\"" + xmlText(check.name) + "\" file=\"" + xmlText(files[f].path) + "\" line=\"" +
                       std::to_string(check.line) + "\"";
                if (result.passed) {
                    xml += "/>\n";
                    continue;
                }
                // The message attribute holds only the first failure's text, while the element
                // body holds every failure line with file and line, plus the replay.
                const std::string message = result.failures.empty() ? "failed" : result.failures[0].text;
                xml += ">\n      <failure message=\"" + xmlText(message) + "\">" +
                       xmlText(failureLines(files[f], result, "")) + "</failure>\n    </testcase>\n";
            }
        }
        xml += "  </testsuite>\n";
    }
    return xml + "</testsuites>\n";
}

std::string gradescopeJson(const std::vector<CheckFile>& files, const FolderResult& folder) {
    std::string json = "{\n  \"tests\": [";
    int number = 0;
    for (size_t f = 0; f < files.size() && f < folder.files.size(); ++f) {
        for (size_t c = 0; c < files[f].checks.size() && c < folder.files[f].size(); ++c) {
            const Check& check = files[f].checks[c];
            const CheckResult& result = folder.files[f][c];
            // A passing check outputs "PASS"; a failing one outputs "FAIL" followed by its failure
            // lines.
            std::string output = result.passed ? "PASS" : "FAIL\n" + failureLines(files[f], result, "");
            // A comma goes before every entry but the first, so the array stays valid JSON.
            json += std::string(number > 0 ? "," : "");
            ++number;
            // The number counts from 1 across all check files and is written as a string; the
            // score is the check's points when it passed and 0 otherwise.
            json += "\n    {\"number\": \"" + std::to_string(number) +
                    "\", \"name\": " + jsonText(stem(files[f].path) + ": " + check.name) +
                    ", \"score\": " + std::to_string(result.passed ? check.points : 0) +
                    ", \"max_score\": " + std::to_string(check.points) + ", \"status\": \"" +
                    (result.passed ? "passed" : "failed") + "\", \"output\": " + jsonText(output) + "}";
        }
    }
    return json + "\n  ]\n}\n";
}
