// Compressed reply bodies, as a web server sends them under
// Content-Encoding "gzip" (RFC 1952) or "deflate" (the zlib format of RFC 1950,
// which is what HTTP means by deflate).
#pragma once

#include <string>
#include <string_view>

namespace hcy::standin {

std::string gf_gzip(std::string_view bytes);
std::string gf_zlibDeflate(std::string_view bytes);

}  // namespace hcy::standin
