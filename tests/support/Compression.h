#pragma once
// Compressed bodies as web servers send them ("Content-Encoding: gzip" or
// "deflate"), for the stand-in shops and the tests of the client.
#include <string>
#include <string_view>

namespace testsupport {

enum class Encoding { Gzip, Deflate };

// `data` compressed in the format of that content encoding ("deflate" is
// the zlib format, as HTTP names it).
std::string Compress(std::string_view data, Encoding encoding);

}  // namespace testsupport
