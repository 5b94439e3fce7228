#include "liveries/dbase_items.h"

namespace {

// XML's white space: what the parser skips between items and attributes.
constexpr bool lf_isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool lf_isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr bool lf_isNameStart(char c) { return lf_isLetter(c) || c == '_' || c == ':'; }

constexpr bool lf_isNameByte(char c) { return lf_isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A byte that the parser keeps as it stands in a value: any but '&', which
// begins an entity, and the control bytes, of which it turns a tab or a line
// break into a blank. It takes a '<' too, but a plain value has none, so
// that a '<' in the items' text always begins an item: where a share of the
// items may begin.
constexpr bool lf_isPlainValueByte(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '&' && c != '<'; }

}  // namespace

void gf_setItemField(RegistrationItem& item, std::string_view name, std::string_view value) {
  std::string_view* field = nullptr;
  if (name == "reg") {
    field = &item.reg;
  } else if (name == "airl") {
    field = &item.airl;
  } else if (name == "type") {
    field = &item.type;
  } else if (name == "opr") {
    field = &item.opr;
  } else if (name == "cargo") {
    field = &item.cargo;
  }
  if (field != nullptr && field->data() == nullptr) {
    *field = value;
  }
}

std::optional<DbaseItemsText> gf_findDbaseItems(std::string_view text) {
  // A start tag without attributes: its '>' cannot stand in a value.
  constexpr std::string_view kStartTag = "<dbase>";
  const std::size_t start = text.find(kStartTag);
  const std::size_t end = text.find("</dbase", start);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return DbaseItemsText{start + 1, start + kStartTag.size(), end};
}

std::size_t gf_itemStartFrom(std::string_view items, std::size_t at) {
  const std::size_t found = items.find('<', at);
  return found == std::string_view::npos ? items.size() : found;
}

void PlainItems::skipBlanks() {
  while (at_ < items_.size() && lf_isBlank(items_[at_])) {
    ++at_;
  }
}

std::optional<std::string_view> PlainItems::name() {
  const std::size_t first = at_;
  if (at_ >= items_.size() || !lf_isNameStart(items_[at_])) {
    return std::nullopt;
  }
  while (at_ < items_.size() && lf_isNameByte(items_[at_])) {
    ++at_;
  }
  return items_.substr(first, at_ - first);
}

std::optional<std::string_view> PlainItems::quotedValue() {
  if (at_ >= items_.size() || (items_[at_] != '"' && items_[at_] != '\'')) {
    return std::nullopt;
  }
  const char quote = items_[at_];
  const std::size_t first = ++at_;
  while (at_ < items_.size() && items_[at_] != quote) {
    if (!lf_isPlainValueByte(items_[at_])) {
      return std::nullopt;
    }
    ++at_;
  }
  if (at_ >= items_.size()) {
    return std::nullopt;  // the value goes on past this piece of the text
  }
  const std::string_view value = items_.substr(first, at_ - first);
  ++at_;
  return value;
}

ItemStep PlainItems::next(RegistrationItem& item) {
  skipBlanks();
  if (at_ >= items_.size()) {
    return ItemStep::kEnd;
  }
  if (!startsWith("<db")) {
    return ItemStep::kNotPlain;
  }
  const std::size_t itemAt = at_;
  at_ += 3;
  item = {};
  for (;;) {
    const std::size_t before = at_;
    skipBlanks();
    if (startsWith("/>")) {
      at_ += 2;
      return ItemStep::kItem;
    }
    // An attribute follows a blank: "<dbx", "<db>" (an item with content)
    // and two attributes run together are no plain item.
    const bool blankBefore = at_ > before;
    const std::optional<std::string_view> attribute = blankBefore ? name() : std::nullopt;
    skipBlanks();
    const bool assigned = attribute && at_ < items_.size() && items_[at_] == '=';
    if (assigned) {
      ++at_;
      skipBlanks();
    }
    const std::optional<std::string_view> value = assigned ? quotedValue() : std::nullopt;
    if (!value) {
      at_ = itemAt;
      return ItemStep::kNotPlain;
    }
    gf_setItemField(item, *attribute, *value);
  }
}
