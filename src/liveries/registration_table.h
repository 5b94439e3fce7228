// The data base's table of registrations (some 300000): what the data base
// knows of each registration, filled once by the start-up's reading and then
// only read, without locks, by every thread.
//
// Each entry holds its texts (the registration, then its airline, type and
// operator codes) one after the other in one shared buffer, and a
// FlatIndex finds it by its registration: the table costs some 30 bytes an
// entry, no allocation of its own, and goes at once when it is cleared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/flat_index.h"

struct RegistrationInfo;

// One entry of the table, as views into it; valid until the table changes.
struct RegistrationView {
  std::string_view registration;
  std::string_view airline;
  std::string_view icaoType;
  std::string_view operatorCode;
  bool cargo = false;
};

class RegistrationTable {
 public:
  // Sets the entry of a registration: table[registration] = info.
  class Assignment {
   public:
    Assignment(RegistrationTable& table, std::string_view registration) : table_(table), registration_(registration) {}
    Assignment& operator=(const RegistrationInfo& info);

   private:
    RegistrationTable& table_;
    std::string_view registration_;
  };

  // Empties the table and adds the entries; a repeated registration keeps
  // its first.
  RegistrationTable& operator=(std::initializer_list<std::pair<std::string, RegistrationInfo>> entries);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Makes room for `count` entries, so that filling the table to that size
  // rebuilds no index.
  void reserve(std::size_t count);
  // Empties the table and gives its memory back to the allocator.
  void clear();

  // Adds the entry (its texts copied) when its registration is not in the
  // table yet; whether it was added. A code of more than 255 bytes throws
  // std::length_error (the data base's codes have at most six).
  bool tryAdd(const RegistrationView& entry);
  bool emplace(std::string_view registration, const RegistrationInfo& info);

  // For a reader of many entries: append() stores an entry without looking
  // for its registration, and indexAppended() then indexes the entries
  // appended since its last call, in their order, dropping each whose
  // registration the table holds already and handing that registration to
  // onRepeated. In between, the appended entries are not found, and no
  // other entry may be added. Indexing after the reading lets the index's
  // look-ups hit the cache, which the document being read otherwise fills.
  void append(const RegistrationView& entry) { entries_.push_back(store(entry)); }
  // Appends every entry of `other` in its order, as append() would one by
  // one, with one copy of its texts.
  void append(const RegistrationTable& other);
  template <class OnRepeated>
  void indexAppended(const OnRepeated& onRepeated);
  // The entry of the registration, none when the table does not hold it.
  std::optional<RegistrationView> find(std::string_view registration) const;
  // The same as a copy; std::out_of_range when the table does not hold it.
  RegistrationInfo at(std::string_view registration) const;
  Assignment operator[](std::string_view registration) { return Assignment(*this, registration); }

  // The entry at `position` (0 .. size() - 1), in the order of adding.
  RegistrationView entry(std::size_t position) const;

 private:
  // Where an entry's texts begin in texts_ and their lengths.
  struct Entry {
    std::uint32_t at = 0;
    std::uint32_t registrationSize = 0;
    std::uint8_t airlineSize = 0;
    std::uint8_t typeSize = 0;
    std::uint8_t operatorSize = 0;
    bool cargo = false;
  };

  Entry store(const RegistrationView& entry);
  void set(std::string_view registration, const RegistrationInfo& info);
  auto registrationAt() const {
    return [this](std::size_t position) { return std::string_view(texts_).substr(entries_[position].at,
                                                                               entries_[position].registrationSize); };
  }

  // How many entries ahead indexAppended fetches the index's slots: enough
  // to cover a miss of the cache, few enough to stay in the cache.
  static constexpr std::size_t kIndexAhead = 8;

  std::vector<Entry> entries_;
  std::size_t indexed_ = 0;  // entries_ before this position are indexed
  std::string texts_;
  FlatIndex index_;
};

template <class OnRepeated>
void RegistrationTable::indexAppended(const OnRepeated& onRepeated) {
  index_.reserve(entries_.size(), indexed_, registrationAt());
  // The hashes of the next entries, each slot of the index already being
  // fetched; entries_ past `next` are not moved yet, so their keys hold.
  std::array<std::size_t, kIndexAhead> ahead{};
  const auto fetch = [this, &ahead](std::size_t position) {
    if (position < entries_.size()) {
      ahead[position % kIndexAhead] = FlatIndex::hashOf(registrationAt()(position));
      index_.prefetch(ahead[position % kIndexAhead]);
    }
  };
  for (std::size_t next = indexed_; next < indexed_ + kIndexAhead; ++next) {
    fetch(next);
  }
  std::size_t kept = indexed_;
  for (std::size_t next = indexed_; next < entries_.size(); ++next) {
    const std::size_t hash = ahead[next % kIndexAhead];
    fetch(next + kIndexAhead);
    entries_[kept] = entries_[next];
    const std::string_view registration = registrationAt()(kept);
    if (index_.findOrAdd(registration, hash, kept, registrationAt()) != FlatIndex::npos) {
      onRepeated(registration);  // its texts stay unused in the buffer
      continue;
    }
    ++kept;
  }
  entries_.resize(kept);
  indexed_ = kept;
}

// The entry as a RegistrationInfo of its own.
RegistrationInfo gf_registrationInfoOf(const RegistrationView& entry);
