/*
 * Keeps registrations and their codes in one text buffer, with fixed-size entries that hold a
 * position and lengths, and an index from registration to entry position. Single additions go
 * through tryAdd, which checks the index, stores the texts and indexes the entry at once; bulk
 * additions only store, and wait for indexAppended. Reading cuts views out of the buffer, so a
 * view lasts only until the table next changes. Positions are 32-bit and code lengths 8-bit, and
 * both limits are checked before anything is stored.
 */
#include "liveries/registration_table.h"

#include <limits>
#include <stdexcept>

#include "liveries/aircraft_dbase.h"

namespace {

// Registration, airline, type and operator take some 17 bytes in the data
// base; room for a few more keeps the buffer from moving while it fills.
constexpr std::size_t kTextBytesPerEntry = 24;

std::uint8_t lf_codeSize(std::string_view code) {
  if (code.size() > std::numeric_limits<std::uint8_t>::max()) {
    throw std::length_error("registration table: code of more than 255 bytes");
  }
  return static_cast<std::uint8_t>(code.size());
}

// An entry finds its texts by a 32-bit position in the buffer.
void lf_requireTextRoom(std::size_t textsSize) {
  if (textsSize > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("registration table: more than 4 GB of texts");
  }
}

RegistrationView lf_viewOf(std::string_view registration, const RegistrationInfo& info) {
  return RegistrationView{registration, info.airline, info.icaoType, info.operatorCode, info.cargo};
}

}  // namespace

RegistrationTable::Assignment& RegistrationTable::Assignment::operator=(const RegistrationInfo& info) {
  table_.set(registration_, info);
  return *this;
}

RegistrationTable& RegistrationTable::operator=(
    std::initializer_list<std::pair<std::string, RegistrationInfo>> entries) {
  // Cleared first, so the old entries neither count as repeats nor keep their texts in the buffer.
  clear();
  reserve(entries.size());
  for (const auto& [registration, info] : entries) {
    emplace(registration, info);
  }
  return *this;
}

void RegistrationTable::reserve(std::size_t count) {
  entries_.reserve(count);
  // For 300000 entries this is 7200000 bytes taken in one piece.
  texts_.reserve(count * kTextBytesPerEntry);
  index_.reserve(count, entries_.size(), registrationAt());
}

void RegistrationTable::clear() {
  // Swapping with an empty vector frees the storage, which clear() on the vector would keep as
  // capacity.
  std::vector<Entry>().swap(entries_);
  indexed_ = 0;
  std::string().swap(texts_);
  index_.clear();
}

RegistrationTable::Entry RegistrationTable::store(const RegistrationView& entry) {
  // The sum includes the registration, so the check below also guarantees that its length fits the
  // 32-bit field.
  const std::size_t size =
      entry.registration.size() + entry.airline.size() + entry.icaoType.size() + entry.operatorCode.size();
  lf_requireTextRoom(texts_.size() + size);
  // Built before the append, while the buffer's size is still the position where the new texts
  // will begin. A code that is too long throws here, with the buffer unchanged.
  const Entry stored{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(entry.registration.size()),
                     lf_codeSize(entry.airline), lf_codeSize(entry.icaoType), lf_codeSize(entry.operatorCode),
                     entry.cargo};
  texts_.append(entry.registration).append(entry.airline).append(entry.icaoType).append(entry.operatorCode);
  return stored;
}

void RegistrationTable::append(const RegistrationTable& other) {
  lf_requireTextRoom(texts_.size() + other.texts_.size());
  // The other table's positions count from its own buffer: with 500 bytes already here, its entry
  // at 20 becomes 520. indexed_ stays as it is, so these entries are not found until indexAppended
  // has run.
  const auto shift = static_cast<std::uint32_t>(texts_.size());
  texts_.append(other.texts_);
  entries_.reserve(entries_.size() + other.entries_.size());
  for (Entry entry : other.entries_) {
    entry.at += shift;
    entries_.push_back(entry);
  }
}

bool RegistrationTable::tryAdd(const RegistrationView& entry) {
  const std::size_t hash = FlatIndex::hashOf(entry.registration);
  if (index_.find(entry.registration, hash, registrationAt()) != FlatIndex::npos) {
    return false;
  }
  const Entry stored = store(entry);
  // The entry must be in place before index_.add, because registrationAt() reads the key through
  // entries_.
  entries_.push_back(stored);
  index_.add(hash, entries_.size() - 1, registrationAt());
  indexed_ = entries_.size();
  return true;
}

bool RegistrationTable::emplace(std::string_view registration, const RegistrationInfo& info) {
  return tryAdd(lf_viewOf(registration, info));
}

void RegistrationTable::set(std::string_view registration, const RegistrationInfo& info) {
  const std::size_t found = index_.find(registration, FlatIndex::hashOf(registration), registrationAt());
  if (found == FlatIndex::npos) {
    emplace(registration, info);
    return;
  }
  // The old texts stay unused in the buffer; only tests set an entry twice.
  const std::string key(registration);
  // Position and registration text stay the same, so the index needs no change.
  entries_[found] = store(lf_viewOf(key, info));
}

std::optional<RegistrationView> RegistrationTable::find(std::string_view registration) const {
  const std::size_t found = index_.find(registration, FlatIndex::hashOf(registration), registrationAt());
  if (found == FlatIndex::npos) {
    return std::nullopt;
  }
  return entry(found);
}

RegistrationInfo RegistrationTable::at(std::string_view registration) const {
  const std::optional<RegistrationView> found = find(registration);
  if (!found) {
    throw std::out_of_range("registration table: no entry");
  }
  return gf_registrationInfoOf(*found);
}

RegistrationView RegistrationTable::entry(std::size_t position) const {
  const Entry& stored = entries_[position];
  const std::string_view texts(texts_);
  // Each call of next moves `at` on, so the calls must follow the order in which store() appended
  // the texts. With at 100 and sizes 6, 3, 4 and 3, the registration begins at 100, the airline at
  // 106, the type at 109 and the operator at 113.
  std::size_t at = stored.at;
  const auto next = [&texts, &at](std::size_t size) {
    const std::string_view text = texts.substr(at, size);
    at += size;
    return text;
  };
  const std::string_view registration = next(stored.registrationSize);
  const std::string_view airline = next(stored.airlineSize);
  const std::string_view icaoType = next(stored.typeSize);
  return RegistrationView{registration, airline, icaoType, next(stored.operatorSize), stored.cargo};
}

RegistrationInfo gf_registrationInfoOf(const RegistrationView& entry) {
  // Own strings, so the result stays valid when the table changes or is cleared.
  return RegistrationInfo{std::string(entry.airline), std::string(entry.icaoType), std::string(entry.operatorCode),
                          entry.cargo};
}
