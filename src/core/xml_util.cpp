#include "core/xml_util.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "core/file_ops.h"
#include "core/log.h"
#include "core/utf.h"

std::string gf_stringAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? std::string(attribute.value()) : std::string();
}

bool gf_isTrueValue(std::string_view value) {
  const char first = value.empty() ? '\0' : value.front();
  return first == '1' || first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

bool gf_boolAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute && gf_isTrueValue(attribute.value());
}

double gf_doubleAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? std::strtod(attribute.value(), nullptr) : 0.0;
}

int gf_intAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? attribute.as_int(0) : 0;
}

bool gf_appendNameValueNode(pugi::xml_node parent, const char* element, std::string_view name,
                            std::string_view value) {
  pugi::xml_node node = parent.append_child(element);
  if (!node) {
    return false;
  }
  pugi::xml_attribute nameAttribute = node.append_attribute("name");
  pugi::xml_attribute valueAttribute = node.append_attribute("value");
  return nameAttribute && valueAttribute && nameAttribute.set_value(std::string(name).c_str()) &&
         valueAttribute.set_value(std::string(value).c_str());
}

XmlTextWriter::XmlTextWriter(std::string& text) : text_(text) { text_ += "<?xml version=\"1.0\"?>\n"; }

namespace {

// The characters of an attribute value before the first one the XML library
// writes otherwise: '&', '<', '"' and each below 32 (the NUL that ends it
// too).
std::size_t lf_plainLength(std::string_view value) {
  std::size_t length = 0;
  while (length < value.size()) {
    const unsigned char c = static_cast<unsigned char>(value[length]);
    if (c < 32 || c == '&' || c == '<' || c == '"') {
      break;
    }
    ++length;
  }
  return length;
}

char* lf_put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

}  // namespace

// Each piece of markup grows the text once and is written into the room:
// the writer runs for every attribute of hundreds of files a scan.
char* XmlTextWriter::grow(std::size_t count) {
  const std::size_t at = text_.size();
  text_.resize(at + count);
  return text_.data() + at;
}

void XmlTextWriter::start(std::string_view element) {
  const std::size_t closing = startTagOpen_ ? 2 : 0;
  char* out = grow(closing + open_.size() + 1 + element.size());
  out = lf_put(out, std::string_view(">\n", closing));
  out = std::fill_n(out, open_.size(), '\t');
  *out++ = '<';
  lf_put(out, element);
  open_.push_back(element);
  startTagOpen_ = true;
}

void XmlTextWriter::attribute(std::string_view name, std::string_view value) {
  writeAttribute(name, value, lf_plainLength(value));
}

void XmlTextWriter::attribute(std::string_view name, const FixedText& number) {
  writeAttribute(name, number.view(), number.view().size());
}

void XmlTextWriter::writeAttribute(std::string_view name, std::string_view value, std::size_t plain) {
  const bool escaped = plain < value.size();
  // ' ' name '=' '"' value '"', the closing quote after the escaped rest.
  char* out = grow(name.size() + plain + (escaped ? 3 : 4));
  *out++ = ' ';
  out = lf_put(out, name);
  *out++ = '=';
  *out++ = '"';
  out = lf_put(out, value.substr(0, plain));
  if (!escaped) {
    *out = '"';
    return;
  }
  gf_appendXmlAttributeValue(text_, value.substr(plain));
  text_ += '"';
}

void XmlTextWriter::end() {
  const std::string_view element = open_.back();
  open_.pop_back();
  if (startTagOpen_) {
    lf_put(grow(4), " />\n");
    startTagOpen_ = false;
    return;
  }
  char* out = grow(open_.size() + 2 + element.size() + 2);
  out = std::fill_n(out, open_.size(), '\t');
  out = lf_put(out, "</");
  out = lf_put(out, element);
  lf_put(out, ">\n");
}

void gf_appendNameValueText(XmlTextWriter& writer, const char* element, std::string_view name, std::string_view value) {
  writer.start(element);
  writer.attribute("name", name);
  writer.attribute("value", value);
  writer.end();
}

void gf_appendXmlAttributeValue(std::string& text, std::string_view value) {
  for (;;) {
    const std::size_t plain = lf_plainLength(value);
    text.append(value.substr(0, plain));
    if (plain == value.size()) {
      return;
    }
    const unsigned char c = static_cast<unsigned char>(value[plain]);
    value.remove_prefix(plain + 1);
    switch (c) {
      case '\0':
        return;
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += "&#";
        text += static_cast<char>('0' + c / 10);
        text += static_cast<char>('0' + c % 10);
        text += ';';
    }
  }
}

namespace {

// 10^0 .. 10^17, each exact as a double.
constexpr std::array<double, 18> kPowersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// "00" to "99".
constexpr std::string_view kDigitPairs =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of a finite value rounded to `decimals` decimals
// backwards, ending before `end`, in one multiplication by the power of
// ten, when that is sure to round as the exact decimal value of the double
// does; returns their first character, else null and the caller converts
// exactly. The product is the exact one rounded to the nearest double, off by
// half an ulp at most (below scaled * 2^-52): it decides the rounding unless
// its fraction lies within that error of a half (exact ties such as 0.125 at
// 2 decimals included, whose rounding is the exact conversion's own). From
// 2^52 up that error reaches a whole unit, so those products go to the exact
// conversion before they are made whole numbers.
char* lf_quickFixed(double value, int decimals, char* end) {
  const double scaled = std::fabs(value) * kPowersOfTen[static_cast<std::size_t>(decimals)];
  if (!(scaled < 0x1p52)) {
    return nullptr;
  }
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) {
    return nullptr;
  }
  std::uint64_t rounded = whole + (fraction > 0.5 ? 1 : 0);
  char* first = end;
  const auto putPair = [&first](std::uint64_t pair) {
    first -= 2;
    first[0] = kDigitPairs[2 * pair];
    first[1] = kDigitPairs[2 * pair + 1];
  };
  // The decimals, two at a time, then the point.
  int left = decimals;
  for (; left >= 2; left -= 2) {
    putPair(rounded % 100);
    rounded /= 100;
  }
  if (left == 1) {
    *--first = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  }
  if (decimals > 0) {
    *--first = '.';
  }
  // The whole number, at least one digit.
  while (rounded >= 100) {
    putPair(rounded % 100);
    rounded /= 100;
  }
  if (rounded >= 10) {
    putPair(rounded);
  } else {
    *--first = static_cast<char>('0' + rounded);
  }
  // The sign of every negative value, also of one that rounds to zero: "-0.0".
  if (std::signbit(value)) {
    *--first = '-';
  }
  return first;
}

}  // namespace

FixedText::FixedText(double value, int decimals, bool capitals) {
  assert(decimals >= 0 && decimals <= 17);
  if (std::isfinite(value)) {
    char* const end = chars_.data() + chars_.size();
    if (const char* first = lf_quickFixed(value, decimals, end)) {
      begin_ = static_cast<std::size_t>(first - chars_.data());
      size_ = static_cast<std::size_t>(end - first);
      return;
    }
    const std::to_chars_result written = std::to_chars(chars_.data(), end, value, std::chars_format::fixed, decimals);
    size_ = static_cast<std::size_t>(written.ptr - chars_.data());
    return;
  }
  const char* name = std::isnan(value) ? (capitals ? "NAN" : "nan") : (capitals ? "INF" : "inf");
  char* end = chars_.data();
  if (std::signbit(value)) {
    *end++ = '-';
  }
  end = std::copy_n(name, 3, end);
  size_ = static_cast<std::size_t>(end - chars_.data());
}

namespace {

// The arguments of save_file's defaults.
void lf_saveDocument(const pugi::xml_document& document, std::ostream& out) {
  document.save(out, PUGIXML_TEXT("\t"), pugi::format_default, pugi::encoding_auto);
}

}  // namespace

bool gf_writeXmlFile(const pugi::xml_document& document, const std::filesystem::path& path) {
  return !gf_writeFileReplacing(path, std::ios::binary,
                                [&document](std::ostream& out) { lf_saveDocument(document, out); });
}

std::string gf_xmlFileText(const pugi::xml_document& document) {
  std::ostringstream text;
  lf_saveDocument(document, text);
  return std::move(text).str();
}

bool gf_writeXmlFileText(std::string_view text, const std::filesystem::path& path) {
  return !gf_writeFileReplacing(path, std::ios::binary, [text](std::ostream& out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  });
}

bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path) {
  const bool saved = gf_writeXmlFile(document, path);
  if (saved) {
    gf_logString(fmt::format("\"{}\" saved", gf_pathToUtf8(path)));
  } else {
    gf_logString(fmt::format("could not save to \"{}\"", gf_pathToUtf8(path)));
  }
  return saved;
}
