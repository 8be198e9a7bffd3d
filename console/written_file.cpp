#include "console/written_file.h"

#include "console/errors.h"

bool closeWrittenFile(FILE*& file) {
    // The error mark is read before the close, which ends the stream: a write
    // refused earlier counts as much as a failure of the close itself.
    bool failed = std::ferror(file) != 0;
    failed = std::fclose(file) != 0 || failed;
    file = nullptr;
    if (failed) reportError(ErrorIo);
    return !failed;
}

void flushWrittenFile(FILE* file) {
    std::fflush(file);
    if (std::ferror(file)) {
        std::clearerr(file);   // reported once; later writes are judged by themselves
        reportError(ErrorIo);
    }
}
