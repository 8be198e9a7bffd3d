// The share link's rules for the web page: share_format.cpp compiled into a
// small WebAssembly module of its own, which the page's share module
// (web/page/share-link.js) calls. The page does only what the browser does
// better, the deflate and inflate with its compression streams; every rule
// and message comes from here, as in torix5-share.
//
// The calls work on one record at a time: a link being made (begin, title,
// file, line, then pack and link) or one being opened (payload, then unpack
// and the contents' getters). A result (bytes or text) stays in the module
// until the next call that makes one; the page copies it out.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "share/share_format.h"

// Each function of the page's is kept and exported by the link.
#define PAGE_CALL EMSCRIPTEN_KEEPALIVE

namespace {

ShareContents contents;
std::string result;                  // the last call's bytes: container, link, compressed data
std::optional<ShareProblem> problem; // the last call's problem
bool pastComfortable = false;

// The fault's number for the page: 0 when all went well.
int reported(std::optional<ShareProblem> found) {
    problem = std::move(found);
    return problem ? static_cast<int>(problem->fault) + 1 : 0;
}

std::string text(const char* data, std::size_t size) { return std::string(data, size); }

}  // namespace

extern "C" {

// ---- making a link ----
PAGE_CALL void torix5_share_begin() {
    contents = {};
    result.clear();
    problem.reset();
}
PAGE_CALL void torix5_share_set_title(const char* data, std::size_t size) { contents.title = text(data, size); }
PAGE_CALL void torix5_share_add_file(const char* name, std::size_t nameSize, const char* bytes, std::size_t size) {
    contents.files.push_back({text(name, nameSize), text(bytes, size)});
}
PAGE_CALL void torix5_share_add_line(const char* data, std::size_t size) { contents.lines.push_back(text(data, size)); }

// The container of what was given, in the result; or a problem.
PAGE_CALL int torix5_share_pack() {
    result.clear();
    if (auto found = checkContents(contents)) return reported(found);
    result = packContents(contents);
    if (auto found = checkPackedSize(result.size())) {
        result.clear();
        return reported(found);
    }
    return reported(std::nullopt);
}

// The link for the compressed container, in the result; or a refusal.
PAGE_CALL int torix5_share_link(const char* base, std::size_t baseSize, const char* compressed, std::size_t size) {
    MadeLink made = makeLink(std::string_view(base, baseSize), std::string_view(compressed, size));
    result = std::move(made.link);
    pastComfortable = made.pastComfortable;
    return reported(made.refusal);
}
PAGE_CALL int torix5_share_past_comfortable() { return pastComfortable ? 1 : 0; }

// The warning for a link past comfortableLink characters, in the result.
PAGE_CALL void torix5_share_warning(std::size_t linkLength) { result = comfortableWarning(linkLength); }

// ---- opening a link ----
// The compressed container of a link, in the result; or a problem.
PAGE_CALL int torix5_share_payload(const char* link, std::size_t size) {
    LinkPayload payload = payloadOfLink(std::string_view(link, size));
    result = std::move(payload.compressed);
    return reported(payload.problem);
}
PAGE_CALL std::size_t torix5_share_max_unpacked() { return shareFormat::maxUnpacked; }

// What the page's inflate found: data that does not inflate, or too much of it.
PAGE_CALL int torix5_share_damaged() { return reported(damagedData()); }
PAGE_CALL int torix5_share_too_large() { return reported(unpacksTooLarge()); }

// The inflated container's contents, for the getters below; or a problem.
PAGE_CALL int torix5_share_unpack(const char* container, std::size_t size) {
    OpenedContents opened = unpackContents(std::string_view(container, size));
    contents = std::move(opened.contents);
    return reported(opened.problem);
}

// ---- results and contents ----
PAGE_CALL const char* torix5_share_result() { return result.data(); }
PAGE_CALL std::size_t torix5_share_result_size() { return result.size(); }
PAGE_CALL const char* torix5_share_message() { return problem ? problem->message.c_str() : ""; }
// The kind of the last problem, as a word for the page's elements and tests.
PAGE_CALL const char* torix5_share_fault() {
    if (!problem) return "";
    switch (problem->fault) {
    case ShareFault::NotALink: return "not-a-link";
    case ShareFault::UnknownVersion: return "unknown-version";
    case ShareFault::Truncated: return "truncated";
    case ShareFault::Corrupted: return "corrupted";
    case ShareFault::TooLarge: return "too-large";
    case ShareFault::TooManyFiles: return "too-many-files";
    case ShareFault::PathInName: return "path-in-name";
    case ShareFault::BadName: return "bad-name";
    case ShareFault::SameNameTwice: return "same-name-twice";
    case ShareFault::BadTitle: return "bad-title";
    case ShareFault::BadLine: return "bad-line";
    }
    return "";
}
PAGE_CALL std::size_t torix5_share_message_size() { return problem ? problem->message.size() : 0; }

PAGE_CALL const char* torix5_share_title_text() { return contents.title.data(); }
PAGE_CALL std::size_t torix5_share_title_size() { return contents.title.size(); }
PAGE_CALL std::size_t torix5_share_file_count() { return contents.files.size(); }
PAGE_CALL const char* torix5_share_file_name(std::size_t i) { return contents.files.at(i).name.data(); }
PAGE_CALL std::size_t torix5_share_file_name_size(std::size_t i) { return contents.files.at(i).name.size(); }
PAGE_CALL const char* torix5_share_file_bytes(std::size_t i) { return contents.files.at(i).bytes.data(); }
PAGE_CALL std::size_t torix5_share_file_size(std::size_t i) { return contents.files.at(i).bytes.size(); }
PAGE_CALL std::size_t torix5_share_line_count() { return contents.lines.size(); }
PAGE_CALL const char* torix5_share_line(std::size_t i) { return contents.lines.at(i).data(); }
PAGE_CALL std::size_t torix5_share_line_size(std::size_t i) { return contents.lines.at(i).size(); }

}  // extern "C"
