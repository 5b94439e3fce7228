#include "standin/compression.h"

#include <zlib.h>

#include <stdexcept>

namespace hcy::standin {

namespace {

// windowBits 15 writes the zlib wrapper; 15 + 16 the gzip wrapper.
std::string lf_compress(std::string_view bytes, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const auto written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  out.resize(written);
  return out;
}

}  // namespace

std::string gf_gzip(std::string_view bytes) { return lf_compress(bytes, 15 + 16); }

std::string gf_zlibDeflate(std::string_view bytes) { return lf_compress(bytes, 15); }

}  // namespace hcy::standin
