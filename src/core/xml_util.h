// The program's use of the XML library: attribute readers with the program's
// own rules for missing attributes, and saving a document with a log line.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The values of the attributes called `names`, found in one walk of the
// node's attributes (a look-up by name walks them once per name, comparing
// texts): for a file of 20000 elements. A repeated name counts with its
// first value, as a look-up finds it; a missing one is null.
template <std::size_t N>
std::array<const char*, N> gf_attributeValues(const pugi::xml_node& node,
                                              const std::array<std::string_view, N>& names) {
  std::array<const char*, N> values{};
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    for (std::size_t i = 0; i < N; ++i) {
      if (values[i] == nullptr && name == names[i]) {
        values[i] = attribute.value();
        break;
      }
    }
  }
  return values;
}

// True when the value starts with '1', 'T', 't', 'Y' or 'y'.
bool gf_isTrueValue(std::string_view value);

// Each reader takes the attribute of that name; a missing attribute gives
// the empty text, false or 0.
std::string gf_stringAttribute(const pugi::xml_node& node, const char* name);
// True when the value starts with '1', 'T', 't', 'Y' or 'y'.
bool gf_boolAttribute(const pugi::xml_node& node, const char* name);
// The leading number of the value, as the C library reads a double.
double gf_doubleAttribute(const pugi::xml_node& node, const char* name);
// The value as the XML library reads an integer attribute.
int gf_intAttribute(const pugi::xml_node& node, const char* name);

// Appends an empty element `element` with the attributes name and value, in
// that order; true when the element and both attributes were added.
bool gf_appendNameValueNode(pugi::xml_node parent, const char* element, std::string_view name,
                            std::string_view value);

// Writes the document beside the target and renames it over the old file
// (gf_writeFileReplacing), so neither a crash nor a full disk mid-save leaves
// a broken file behind; true when written.
bool gf_writeXmlFile(const pugi::xml_document& document, const std::filesystem::path& path);
// The bytes gf_writeXmlFile writes for the document, and their writing
// through the same temporary file: so that a caller can make the text
// before it takes a lock that only the writing needs.
std::string gf_xmlFileText(const pugi::xml_document& document);
bool gf_writeXmlFileText(std::string_view text, const std::filesystem::path& path);

class FixedText;

// Writes elements straight into a text, byte for byte as gf_xmlFileText
// saves a document of the same elements: the declaration line first, one
// element a line indented by a tab for each level, attributes in double
// quotes, an element without children as <name ... />. For files made by the
// hundred (the add-on scan's airport files), where building the document
// first cost more than the writing.
class XmlTextWriter {
 public:
  // Appends to `text`, starting with the declaration.
  explicit XmlTextWriter(std::string& text);
  // Starts a child of the element started last and not ended, or a
  // top-level element. `element` must outlive the writer (a literal).
  void start(std::string_view element);
  // An attribute of the element just started, before any child of it.
  void attribute(std::string_view name, std::string_view value);
  // A number's attribute: its text (digits, sign, point, NAN or INF) needs
  // no entities, and is not searched for them.
  void attribute(std::string_view name, const FixedText& number);
  // Ends the element started last.
  void end();

 private:
  // Makes room for `count` characters at the end of the text.
  char* grow(std::size_t count);
  // The attribute, its value's first `plain` characters as they stand.
  void writeAttribute(std::string_view name, std::string_view value, std::size_t plain);

  std::string& text_;
  std::vector<std::string_view> open_;  // the elements started and not ended
  bool startTagOpen_ = false;           // the last started element's tag awaits its '>'
};

// gf_appendNameValueNode's element written as text.
void gf_appendNameValueText(XmlTextWriter& writer, const char* element, std::string_view name, std::string_view value);

// Appends an attribute value as the XML library saves it: '&', '<' and '"'
// as entities, each character below 32 (tab and line ends too) as "&#NN;",
// all else ('>', the apostrophe, the bytes of UTF-8) as it stands; the value
// ends at its first NUL, as the library's C strings do.
void gf_appendXmlAttributeValue(std::string& text, std::string_view value);

// A number in fixed notation with `decimals` decimals (0..17), the text
// fmt writes for "{:.<decimals>f}" (or "F", for NAN and INF in capitals):
// correctly rounded, the sign of a negative zero kept. Made on the stack by
// the standard library's exact conversion, about 2.5 times as quick as
// fmt::format for a given precision: for the numbers of files written by
// the hundred.
class FixedText {
 public:
  FixedText(double value, int decimals, bool capitals = false);
  std::string_view view() const { return {chars_.data() + begin_, size_}; }

 private:
  // The largest double with 17 decimals: a sign, 309 digits, a point.
  // Left unset outside the text: clearing it cost more than the
  // conversion. The quick conversion writes the text at its end, backwards.
  std::array<char, 328> chars_;
  std::size_t begin_ = 0;
  std::size_t size_ = 0;
};

// Saves (as gf_writeXmlFile) with the library's default format and logs "\"<path>\" saved" or
// "could not save to \"<path>\""; true when saved.
bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path);
