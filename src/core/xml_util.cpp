#include "core/xml_util.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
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

void XmlTextWriter::start(std::string_view element) {
  if (startTagOpen_) {
    text_ += ">\n";
  }
  text_.append(open_.size(), '\t');
  text_ += '<';
  text_ += element;
  open_.push_back(element);
  startTagOpen_ = true;
}

void XmlTextWriter::attribute(std::string_view name, std::string_view value) {
  text_ += ' ';
  text_ += name;
  text_ += "=\"";
  gf_appendXmlAttributeValue(text_, value);
  text_ += '"';
}

void XmlTextWriter::end() {
  const std::string_view element = open_.back();
  open_.pop_back();
  if (startTagOpen_) {
    text_ += " />\n";
    startTagOpen_ = false;
    return;
  }
  text_.append(open_.size(), '\t');
  text_ += "</";
  text_ += element;
  text_ += ">\n";
}

void gf_appendNameValueText(XmlTextWriter& writer, const char* element, std::string_view name, std::string_view value) {
  writer.start(element);
  writer.attribute("name", name);
  writer.attribute("value", value);
  writer.end();
}

void gf_appendXmlAttributeValue(std::string& text, std::string_view value) {
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= 32 && c != '&' && c != '<' && c != '"') {
      continue;
    }
    text.append(value, plainFrom, i - plainFrom);
    plainFrom = i + 1;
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
  text.append(value, plainFrom);
}

FixedText::FixedText(double value, int decimals, bool capitals) {
  assert(decimals >= 0 && decimals <= 17);
  if (std::isfinite(value)) {
    const std::to_chars_result written =
        std::to_chars(chars_.data(), chars_.data() + chars_.size(), value, std::chars_format::fixed, decimals);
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
