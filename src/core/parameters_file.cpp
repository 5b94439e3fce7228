#include "core/parameters_file.h"

#include <fmt/format.h>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/xml_util.h"

std::mutex g_parametersMutex;

namespace {

void lf_saveOrComplain(const pugi::xml_document& document) {
  if (!gf_writeXmlFile(document, g_parametersPath)) {
    gf_log("saving xml did not work?");
  }
}

}  // namespace

void gf_saveParameter(std::string_view key, std::string_view valueText) {
  std::lock_guard lock(g_parametersMutex);
  pugi::xml_document document;
  const bool loaded = static_cast<bool>(document.load_file(g_parametersPath.c_str()));
  pugi::xml_node parameters = loaded ? document.child("parameters") : pugi::xml_node();
  if (parameters) {
    pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
    if (node) {
      // An element without a value attribute is left as it is.
      if (pugi::xml_attribute value = node.attribute("value")) {
        value.set_value(std::string(valueText).c_str());
      }
    } else {
      gf_appendParameterNode(parameters, key, valueText);
    }
  } else {
    if (!loaded) {
      document.reset();
    }
    gf_appendParameterNode(document.append_child("parameters"), key, valueText);
  }
  gf_logString(fmt::format("{}={}", key, valueText));
  lf_saveOrComplain(document);
}

void gf_removeParameter(std::string_view key) {
  std::lock_guard lock(g_parametersMutex);
  pugi::xml_document document;
  if (!document.load_file(g_parametersPath.c_str())) {
    return;
  }
  pugi::xml_node parameters = document.child("parameters");
  if (parameters) {
    pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
    if (node && node.parent() == parameters) {
      parameters.remove_child(node);
      gf_logString(fmt::format("Parameter {} removed", key));
    }
  }
  lf_saveOrComplain(document);
}
