#include "core/xml_util.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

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

namespace {

std::filesystem::path lf_temporaryOf(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

// The written temporary file takes the place of the file.
bool lf_replaceByTemporary(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace

bool gf_writeXmlFile(const pugi::xml_document& document, const std::filesystem::path& path) {
  const std::filesystem::path temporary = lf_temporaryOf(path);
  if (!document.save_file(temporary.c_str())) {
    return false;
  }
  return lf_replaceByTemporary(temporary, path);
}

std::string gf_xmlFileText(const pugi::xml_document& document) {
  // The arguments of save_file's defaults.
  std::ostringstream text;
  document.save(text, PUGIXML_TEXT("\t"), pugi::format_default, pugi::encoding_auto);
  return std::move(text).str();
}

bool gf_writeXmlFileText(std::string_view text, const std::filesystem::path& path) {
  const std::filesystem::path temporary = lf_temporaryOf(path);
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      return false;
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
      std::error_code error;
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  return lf_replaceByTemporary(temporary, path);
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
