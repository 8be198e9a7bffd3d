// The checker's own working folder: the device files of the runs and the
// results of its worker processes go there, never into a folder under check.
#pragma once

#include <string>

struct WorkDirectory {
    std::string path;   // empty until created
    // Makes a fresh folder under $TMPDIR (or /tmp); false when it cannot.
    bool create();
    // Removes the folder and everything in it.
    ~WorkDirectory();
};

// Makes a folder and the folders above it that are missing; false, with
// `problem` set, when one cannot be made.
bool makeDirectories(const std::string& path, std::string& problem);
