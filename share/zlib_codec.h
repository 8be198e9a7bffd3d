// Deflate and inflate of a link's container with zlib, in the zlib stream
// format that a browser's CompressionStream('deflate') makes and its
// DecompressionStream reads: the command-line tool's half of the compression
// (the page uses the browser's streams).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string deflateBytes(std::string_view bytes);

enum class InflateOutcome { Whole, Damaged, TooLarge };

// Inflates one whole zlib stream into `out`, never more than `limit` bytes
// of it. Damaged: the stream does not decode, fails its check, ends early,
// or has bytes after its end.
InflateOutcome inflateBytes(std::string_view compressed, std::size_t limit, std::string& out);
