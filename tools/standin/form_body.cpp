#include "standin/form_body.h"

namespace hcy::standin {

namespace {

int lf_hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::string gf_urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && lf_hexValue(text[i + 1]) >= 0 && lf_hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(lf_hexValue(text[i + 1]) * 16 + lf_hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<FormField> gf_splitFormBody(std::string_view body) {
  std::vector<FormField> fields;
  if (body.empty()) {
    return fields;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find('&', start);
    const std::string_view piece =
        body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      fields.push_back({gf_urlDecode(piece), {}});
    } else {
      fields.push_back({gf_urlDecode(piece.substr(0, equals)), gf_urlDecode(piece.substr(equals + 1))});
    }
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return fields;
}

}  // namespace hcy::standin
