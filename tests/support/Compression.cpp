/*
 * Compresses a whole buffer in memory with one zlib call and returns the result as a string.
 */
#include "tests/support/Compression.h"

#include <stdexcept>

#include <zlib.h>

namespace testsupport {

std::string Compress(std::string_view data, Encoding encoding) {
    z_stream z{};
    // 15 bits of window; +16 writes the gzip wrapper instead of zlib's.
    const int windowBits = encoding == Encoding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: deflateInit2");
    // deflateBound gives the worst-case size for these settings, so a single Z_FINISH call has
    // room to end the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer to the bytes written; total_out is read before deflateEnd.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib: deflate");
    return out;
}

}  // namespace testsupport
