// An open-addressing index for tables of some hundred thousand short text
// keys that are filled once and then only read (the data base's
// registrations, the registration codes of the liveries). The table keeps
// its entries in a vector of its own, in the order they were added; the
// index finds an entry's position from its key. Against a node-based hash
// map this saves one allocation per entry, the pointer chase of each look-up
// and the freeing of every node when the table goes.
//
// Entries are never removed one by one; clear() empties the whole index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class FlatIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

  // The position of the entry whose key equals `key` (its hash given), npos
  // when there is none; keyAt(position) gives an entry's key.
  template <class KeyAt>
  std::size_t find(std::string_view key, std::size_t hash, const KeyAt& keyAt) const {
    if (slots_.empty()) {
      return npos;
    }
    const Slot& slot = slots_[probe(key, hash, keyAt)];
    return slot.entry == kFree ? npos : slot.entry - 1;
  }

  // The position of the entry whose key equals `key` (its hash given); when
  // there is none, indexes the entry just added at `position` (all before it
  // are indexed) under that key and gives npos. One probe in place of a find
  // and an add: for a table filled from a file of mostly new keys.
  template <class KeyAt>
  std::size_t findOrAdd(std::string_view key, std::size_t hash, std::size_t position, const KeyAt& keyAt) {
    growFor(position + 1, position, keyAt);
    Slot& slot = slots_[probe(key, hash, keyAt)];
    if (slot.entry != kFree) {
      return slot.entry - 1;
    }
    slot = Slot{highOf(hash), static_cast<std::uint32_t>(position + 1)};
    return npos;
  }

  // Starts loading the first slot of the key with this hash into the cache,
  // for a find or add of it a few keys later: in an index of megabytes that
  // slot is a miss of the cache, the most of a look-up's time.
  void prefetch(std::size_t hash) const {
    if (!slots_.empty()) {
      __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
  }

  // Makes room for `count` entries at once, so that filling the table to
  // that size never rebuilds the index; `held` entries are indexed now.
  template <class KeyAt>
  void reserve(std::size_t count, std::size_t held, const KeyAt& keyAt) {
    if (slotsFor(count) > slots_.size()) {
      rebuild(slotsFor(count), held, keyAt);
    }
  }

  // Indexes the entry just added at `position` (all before it are indexed),
  // whose key is not in the index yet.
  template <class KeyAt>
  void add(std::size_t hash, std::size_t position, const KeyAt& keyAt) {
    growFor(position + 1, position, keyAt);
    place(hash, position);
  }

  // Empties the index and gives its memory back to the allocator.
  void clear() { std::vector<Slot>().swap(slots_); }

 private:
  // The high half of the key's hash, so that most slots of other keys are
  // passed without reading their entry, and the entry's position + 1.
  struct Slot {
    std::uint32_t high = 0;
    std::uint32_t entry = 0;
  };
  static constexpr std::uint32_t kFree = 0;

  static std::uint32_t highOf(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

  // Whether `slots` slots hold `count` entries at most 70 % full.
  static bool holds(std::size_t slots, std::size_t count) { return count * 10 <= slots * 7; }

  // The power of two (at least 16) that holds `count` entries.
  static std::size_t slotsFor(std::size_t count) {
    std::size_t slots = 16;
    while (!holds(slots, count)) {
      slots *= 2;
    }
    return slots;
  }

  // Makes room for `count` entries before `held` ones are placed. The test
  // is one comparison, as it runs for every entry added: working out
  // slotsFor(count) each time was a good part of indexing a whole table.
  template <class KeyAt>
  void growFor(std::size_t count, std::size_t held, const KeyAt& keyAt) {
    if (!holds(slots_.size(), count)) {
      // Doubling keeps the rebuilds to a few for a table filled one by one.
      rebuild(slotsFor(2 * count - 1), held, keyAt);
    }
  }

  // The slot of the entry with this key, else the free slot that ends its
  // run; the index has at least one free slot.
  template <class KeyAt>
  std::size_t probe(std::string_view key, std::size_t hash, const KeyAt& keyAt) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t high = highOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.entry == kFree || (slot.high == high && keyAt(slot.entry - 1) == key)) {
        return at;
      }
    }
  }

  // Linear probing from the hash's slot to the first free one.
  void place(std::size_t hash, std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].entry != kFree) {
      at = (at + 1) & mask;
    }
    slots_[at] = Slot{highOf(hash), static_cast<std::uint32_t>(position + 1)};
  }

  template <class KeyAt>
  void rebuild(std::size_t slotCount, std::size_t held, const KeyAt& keyAt) {
    std::vector<Slot>(slotCount).swap(slots_);
    for (std::size_t position = 0; position < held; ++position) {
      place(hashOf(keyAt(position)), position);
    }
  }

  std::vector<Slot> slots_;
};
