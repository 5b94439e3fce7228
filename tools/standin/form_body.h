// Form bodies (application/x-www-form-urlencoded) as the stand-in sees them:
// split at '&' and at the first '=', each part URL-decoded, order kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hcy::standin {

struct FormField {
  std::string name;
  std::string value;

  bool operator==(const FormField&) const = default;
};

// Fields in the order they were sent. An empty body has no fields; an empty
// piece between two '&' is kept as a field with empty name and value, so a
// doubled separator shows up in the captured order.
std::vector<FormField> gf_splitFormBody(std::string_view body);

// %XX becomes its byte and '+' a blank; a '%' without two hex digits after it
// stays as it is.
std::string gf_urlDecode(std::string_view text);

}  // namespace hcy::standin
