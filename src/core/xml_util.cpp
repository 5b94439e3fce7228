#include "core/xml_util.h"

#include <fmt/format.h>

#include <cstdlib>

#include "core/log.h"
#include "core/utf.h"

std::string gf_stringAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? std::string(attribute.value()) : std::string();
}

bool gf_boolAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) {
    return false;
  }
  const char first = attribute.value()[0];
  return first == '1' || first == 'T' || first == 't' || first == 'Y' || first == 'y';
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

bool gf_writeXmlFile(const pugi::xml_document& document, const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  if (!document.save_file(temporary.c_str())) {
    return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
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
