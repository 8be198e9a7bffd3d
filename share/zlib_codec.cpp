#include "share/zlib_codec.h"

#include <zlib.h>

std::string deflateBytes(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                           Z_BEST_COMPRESSION);
    // compressBound is enough for any input, and the only other failure is
    // running out of memory, which std::string would have thrown for.
    if (status != Z_OK) throw std::bad_alloc();
    out.resize(size);
    return out;
}

InflateOutcome inflateBytes(std::string_view compressed, std::size_t limit, std::string& out) {
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    char piece[65536];
    InflateOutcome outcome = InflateOutcome::Damaged;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        int status = inflate(&stream, Z_NO_FLUSH);
        std::size_t made = sizeof piece - stream.avail_out;
        if (out.size() + made > limit) { outcome = InflateOutcome::TooLarge; break; }
        out.append(piece, made);
        if (status == Z_STREAM_END) {
            outcome = stream.avail_in == 0 ? InflateOutcome::Whole : InflateOutcome::Damaged;
            break;
        }
        if (status == Z_MEM_ERROR) { inflateEnd(&stream); throw std::bad_alloc(); }
        // Z_BUF_ERROR: no progress with all input used, so the stream ends
        // early; Z_DATA_ERROR and Z_NEED_DICT: it is no stream of ours.
        if (status != Z_OK) break;
    }
    inflateEnd(&stream);
    if (outcome != InflateOutcome::Whole) out.clear();
    return outcome;
}
