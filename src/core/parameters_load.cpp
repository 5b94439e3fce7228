#include <fmt/format.h>

#include <functional>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/text.h"
#include "core/utf.h"
#include "core/version_update.h"
#include "core/window_state.h"
#include "core/xml_util.h"

std::atomic<double> g_lateralRangeNm{40.0};
std::atomic<int> g_rangeMetres{40 * 1852 + 10000};

namespace {

// The settings read at start-up, in the order they are read and written.
struct LoadLists {
  std::vector<CheckboxParameter*> checkboxes;
  std::vector<IntParameter*> integers;
  std::vector<IntEditParameter*> integerBoxes;
  std::vector<StringParameter*> strings;
  std::vector<StringEditParameter*> stringBoxes;
};

LoadLists lf_loadLists() {
  return {
      {&SIM_TIME, &KEEP_SIM_TIME_PAR, &RT_PARKTRAFFIC_ONLY, &MSFS_2020, &CALLSIGN_OBJECTIDS, &COLLISION_USER_AIR,
       &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP, &SCAN_LIVERIES,
       &LIG_AUTOMATIC, &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT,
       &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT, &STRAIGHT_PBS_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK,
       &INITIAL_LOAD_ONLY, &GUID_CHANGES},
      {&CUSTOM_PARKING_PERCENTAGE, &g_mainWindow.MAIN_WINDOW_X, &g_mainWindow.MAIN_WINDOW_Y, &LAST_EPOCH_TIME,
       &HOLDING_THRESHOLD_METERS, &MAX_HOLDING_MINUTES},
      {&MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE, &AIRPORT_RANGE,
       &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK, &AI_PACKAGE_ORDER, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS},
      {&PROGRAM_VERSION, &MSFS_INSTALL_PATH, &lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4, &lfolder5,
       &lfolder6, &lfolder7, &lfolder8, &lfolder9, &PROGRAM_INSTALL_PATH, &MYSIMADDON24_VERSION,
       &MSFS_2024_INSTALL_PATH, &DESTINATION},
      {&BLOCK_CALLSIGN},
  };
}

// The controls show the loaded values. The marks and texts are set through
// window messages that the GUI thread carries out, so they are applied only
// after the parameters lock is released: a check box clicked meanwhile saves
// under that lock on the GUI thread.
using ControlUpdates = std::vector<std::function<void()>>;

void lf_markLater(ControlUpdates& updates, CheckboxParameter& box) {
  updates.emplace_back([&box] {
    if (box.hwnd != nullptr) {
      SendMessageW(box.hwnd, BM_SETCHECK, box.value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  });
}

template <typename Box>
void lf_showLater(ControlUpdates& updates, Box& box) {
  updates.emplace_back([&box] { box.showValue(); });
}

// No usable file: every setting takes its default and a new file holds them.
void lf_writeDefaults(const LoadLists& lists, pugi::xml_document& document, ControlUpdates& updates) {
  gf_logString(gf_pathToUtf8(g_parametersPath) + " not found, default values taken:");
  document.reset();
  pugi::xml_node parameters = document.append_child("parameters");
  for (CheckboxParameter* box : lists.checkboxes) {
    box->addDefault(parameters);
    lf_markLater(updates, *box);
  }
  for (IntParameter* number : lists.integers) {
    number->addDefault(parameters);
  }
  for (IntEditParameter* box : lists.integerBoxes) {
    box->addDefault(parameters);
    lf_showLater(updates, *box);
  }
  for (StringParameter* text : lists.strings) {
    if (!gf_isLfolderKey(text->key)) {
      text->addDefault(parameters);
    }
  }
  for (StringEditParameter* box : lists.stringBoxes) {
    box->addDefault(parameters);
    lf_showLater(updates, *box);
  }
}

// A setting missing from the file is added with the value it now has.
void lf_appendIfMissing(bool found, pugi::xml_node parameters, const std::string& key, const std::string& text) {
  if (!found && parameters && !gf_appendParameterNode(parameters, key, text)) {
    gf_logString(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, text));
  }
}

void lf_readAll(const LoadLists& lists, pugi::xml_document& document, ControlUpdates& updates) {
  gf_logString(fmt::format("from \"{}\"", gf_pathToUtf8(g_parametersPath)));
  pugi::xml_node parameters = document.child("parameters");
  for (CheckboxParameter* box : lists.checkboxes) {
    lf_appendIfMissing(box->read(document), parameters, box->key, box->value ? "true" : "false");
    lf_markLater(updates, *box);
  }
  for (IntParameter* number : lists.integers) {
    lf_appendIfMissing(number->read(document, true), parameters, number->key, std::to_string(number->value));
  }
  for (IntEditParameter* box : lists.integerBoxes) {
    lf_appendIfMissing(box->read(document, true), parameters, box->key, std::to_string(box->value));
    lf_showLater(updates, *box);
  }
  for (StringParameter* text : lists.strings) {
    if (!gf_isLfolderKey(text->key)) {
      lf_appendIfMissing(text->read(document), parameters, text->key, text->value());
      continue;
    }
    // Livery folders of the user: an empty entry is dropped from the file,
    // a missing one is not added.
    text->readOptional(document);
    if (text->value().empty()) {
      pugi::xml_node node = document.select_node(gf_parameterXPath(text->key).c_str()).node();
      if (node && node.parent().remove_child(node)) {
        gf_logString(fmt::format("Parameter {} removed", text->key));
      }
    }
  }
  for (StringEditParameter* box : lists.stringBoxes) {
    lf_appendIfMissing(box->read(document), parameters, box->key, box->value());
    lf_showLater(updates, *box);
  }
}

void gf_loadParametersXml(const LoadLists& lists) {
  gf_logString(gf_bannerLine(70, 0, true, false, "parameters"));
  ControlUpdates updates;
  {
    // Held from the load to the final save, so that a setting saved by
    // another thread meanwhile is not overwritten by the old file.
    std::lock_guard lock(g_parametersMutex);
    pugi::xml_document document;
    if (document.load_file(g_parametersPath.c_str())) {
      lf_readAll(lists, document, updates);
    } else {
      lf_writeDefaults(lists, document, updates);
    }
    gf_saveXml(document, g_parametersPath);
  }
  for (const auto& update : updates) {
    update();
  }
  gf_logString(gf_bannerLine(70, 10, false, true, ""));
}

void lf_deriveRange(int nm) {
  g_lateralRangeNm = static_cast<double>(nm);
  g_rangeMetres = nm * 1852 + 10000;
}

}  // namespace

void lf_loadParameters() {
  gf_loadParametersXml(lf_loadLists());
  lf_versionUpdate();
  lf_deriveRange(LATERAL_RANGE.clamp(LATERAL_RANGE.value));
}

std::mutex g_rangeMutex;

void gf_setLateralRange(int nm) {
  // Values from airport files may lie outside the range (and would overflow
  // the metres): clamp first, derive everything from the clamped value.
  const int clamped = LATERAL_RANGE.clamp(nm);
  LATERAL_RANGE.value = clamped;
  lf_deriveRange(clamped);
}
