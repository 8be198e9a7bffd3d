/*
 * Makes and later removes the checker's own temporary folder, and builds nested folder paths one
 * level at a time. create() sets path only when mkdtemp succeeds, so the destructor removes
 * nothing if creation failed or never happened.
 */
#include "check/work_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

bool WorkDirectory::create() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/torix5-check-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path = pattern;
    return true;
}

WorkDirectory::~WorkDirectory() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool makeDirectories(const std::string& path, std::string& problem) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        // The search starts past index 0, so a leading slash is skipped. For "/a/b" the prefixes
        // are "/a", then the whole path once find returns npos.
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            problem = partial + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
