/*
 * Reads and writes whole files as raw bytes, and gives each test of the fixture its own empty
 * working directory under the system temp directory, restoring the previous working directory and
 * removing the scratch directory afterwards.
 */
#include "tests/scratch_dir.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void ScratchDirTest::SetUp() {
    previous = std::filesystem::current_path();
    std::random_device random;
    dir = std::filesystem::temp_directory_path() /
          ("torix5-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

void ScratchDirTest::TearDown() {
    // The old working directory is restored before removal, and removal errors are ignored, so
    // TearDown never throws.
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
