// The registration items of the data base (<db reg="..." airl="..."
// type="..." opr="..." cargo="..."/>, some 300000 in one <dbase> section),
// and a reader that takes them straight from the file's text.
//
// As a parsed document the items cost more than the rest of the start-up's
// reading of the file together: 2 million nodes and attributes, some 55 MB
// that are touched once. The download server writes them in one plain form,
// which PlainItems reads without building nodes. Only that form: at an
// entity, a comment, a control byte in a value, an element of another name
// or with content, PlainItems reports the text as not plain, and the XML
// parser then reads the whole file, so that what the file says never
// depends on which reader read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The attributes of a data base item, each the first of its name; a missing
// one has no data (data() is null), which reads as an empty text.
struct RegistrationItem {
  std::string_view reg;
  std::string_view airl;
  std::string_view type;
  std::string_view opr;
  std::string_view cargo;
};

// Keeps `value` (never one without data) as the item's attribute `name`
// unless the item has that attribute already; other names are no field of
// an item.
void gf_setItemField(RegistrationItem& item, std::string_view name, std::string_view value);

// Where the items would stand in the file's text: `nameAt` is the position
// of the name of the first "<dbase>", the items lie from its end (`begin`)
// up to the next "</dbase" (`end`). Only the parser can tell whether that
// is the document's <dbase> element (and not one in a comment or inside
// another element).
struct DbaseItemsText {
  std::size_t nameAt = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// None when the text has no "<dbase>" with a "</dbase" after it.
std::optional<DbaseItemsText> gf_findDbaseItems(std::string_view text);

// The position of the first '<' at or after `at` in `items` (an item's
// start in the plain form), or its size: where a share of the items may
// begin.
std::size_t gf_itemStartFrom(std::string_view items, std::size_t at);

enum class ItemStep { kItem, kEnd, kNotPlain };

// The items of a piece of the section's text, one after the other. Blanks,
// tabs and line breaks may stand between items and between attributes, and
// around the '=' of an attribute; values are quoted with " or '.
class PlainItems {
 public:
  explicit PlainItems(std::string_view items) : items_(items) {}

  // The next item into `item`; kEnd after the last one, kNotPlain where the
  // text is not an item of the plain form (the reader then stays there).
  ItemStep next(RegistrationItem& item);

 private:
  void skipBlanks();
  bool startsWith(std::string_view text) const { return items_.substr(at_).starts_with(text); }
  std::optional<std::string_view> name();
  std::optional<std::string_view> quotedValue();

  std::string_view items_;
  std::size_t at_ = 0;
};
