// The data base's items read straight from the text (PlainItems) against the
// XML parser: wherever the reader takes the input as items of the plain
// form, the parser reads the same items with the same attributes, and the
// input read in two pieces, split where a share of the items may begin,
// gives them again. A difference is a finding (abort).
#include <pugixml.hpp>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/dbase_items.h"
#include "sandbox.h"

HCY_FUZZ_NO_SET_UP

namespace {

// An item's fields, "-" standing for a missing one.
using Fields = std::array<std::string, 5>;

Fields lf_fields(const RegistrationItem& item) {
  const auto text = [](std::string_view value) {
    return value.data() == nullptr ? std::string("-") : std::string(value);
  };
  return {text(item.reg), text(item.airl), text(item.type), text(item.opr), text(item.cargo)};
}

// The items of `text`, appended to `items`; false when it is not plain.
bool lf_readPlain(std::string_view text, std::vector<Fields>& items) {
  PlainItems reader(text);
  RegistrationItem item;
  ItemStep step = reader.next(item);
  for (; step == ItemStep::kItem; step = reader.next(item)) {
    items.push_back(lf_fields(item));
  }
  return step == ItemStep::kEnd;
}

void lf_require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = hcy::fuzz::asText(data, size);
  std::vector<Fields> plain;
  if (!lf_readPlain(text, plain)) {
    return 0;
  }
  std::string document = "<dbase>" + std::string(text) + "</dbase>";
  pugi::xml_document parsed;
  lf_require(static_cast<bool>(parsed.load_buffer_inplace(document.data(), document.size())));
  std::vector<Fields> nodes;
  for (const pugi::xml_node& node : parsed.child("dbase").children()) {
    lf_require(node.type() == pugi::node_element && std::string_view(node.name()) == "db");
    RegistrationItem item;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      gf_setItemField(item, attribute.name(), attribute.value());
    }
    nodes.push_back(lf_fields(item));
  }
  lf_require(nodes == plain);

  const std::size_t split = gf_itemStartFrom(text, text.size() / 2);
  std::vector<Fields> pieces;
  lf_require(lf_readPlain(text.substr(0, split), pieces) && lf_readPlain(text.substr(split), pieces));
  lf_require(pieces == plain);
  return 0;
}
