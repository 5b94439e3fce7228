// A map from texts to values for tables of some hundred thousand short keys
// that are filled once and then only read: the entries lie in one vector in
// the order they were added, and an open-addressing index of slots finds
// them. Against a node-based hash map this saves one allocation per entry
// (a key of up to 15 bytes needs none of its own), the pointer chase of each
// look-up and the freeing of every node when the table goes.
//
// Entries are never removed one by one. A reference or iterator to an entry
// stays valid until the next insertion (which may move the vector) or clear.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

template <class Value>
class FlatStringMap {
 public:
  using value_type = std::pair<const std::string, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  FlatStringMap() = default;
  FlatStringMap(std::initializer_list<value_type> entries) { *this = entries; }

  // Empties the table and adds the entries; a repeated key keeps its first.
  FlatStringMap& operator=(std::initializer_list<value_type> entries) {
    clear();
    reserve(entries.size());
    for (const value_type& entry : entries) {
      try_emplace(entry.first, entry.second);
    }
    return *this;
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Makes room for `count` entries at once, so that filling the table to
  // that size neither moves the entries nor rebuilds the index.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    if (slotsFor(count) > slots_.size()) {
      rebuildIndex(slotsFor(count));
    }
  }

  // Empties the table and gives its memory back to the allocator.
  void clear() {
    std::vector<value_type>().swap(entries_);
    std::vector<Slot>().swap(slots_);
  }

  // Adds key -> value when the key is not in the table yet; the entry of
  // the key and whether it was added.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
    const std::size_t hash = hashOf(key);
    std::size_t at = findSlot(key, hash);
    if (!slots_.empty() && slots_[at].entry != kEmpty) {
      return {entries_.begin() + (slots_[at].entry - 1), false};
    }
    if (slotsFor(entries_.size() + 1) > slots_.size()) {
      rebuildIndex(slotsFor(std::max<std::size_t>(2 * entries_.size(), entries_.size() + 1)));
      at = findSlot(key, hash);
    }
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    slots_[at] = Slot{hashHighOf(hash), static_cast<std::uint32_t>(entries_.size())};
    return {entries_.end() - 1, true};
  }

  template <class V>
  std::pair<iterator, bool> emplace(std::string_view key, V&& value) {
    return try_emplace(key, std::forward<V>(value));
  }

  iterator find(std::string_view key) {
    const std::size_t at = findSlot(key, hashOf(key));
    return slots_.empty() || slots_[at].entry == kEmpty ? entries_.end() : entries_.begin() + (slots_[at].entry - 1);
  }
  const_iterator find(std::string_view key) const { return const_cast<FlatStringMap*>(this)->find(key); }
  bool contains(std::string_view key) const { return find(key) != end(); }

  // The value of the key; std::out_of_range when the table does not hold it.
  const Value& at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) {
      throw std::out_of_range("FlatStringMap::at");
    }
    return found->second;
  }

  // The value of the key, added as a default value when it is not there.
  Value& operator[](std::string_view key) { return try_emplace(key).first->second; }

 private:
  // An index slot: the high half of the key's hash, so that most slots of
  // other keys are passed without reading their entry, and the entry's
  // position + 1 (0 for a free slot).
  struct Slot {
    std::uint32_t hashHigh = 0;
    std::uint32_t entry = 0;
  };
  static constexpr std::uint32_t kEmpty = 0;

  static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static std::uint32_t hashHighOf(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

  // A power of two that keeps the index at most 70 % full.
  static std::size_t slotsFor(std::size_t count) {
    std::size_t slots = 16;
    while (slots * 7 < count * 10) {
      slots *= 2;
    }
    return slots;
  }

  // The slot holding the key, else the free slot where it belongs (linear
  // probing); 0 on an empty index, which callers test first.
  std::size_t findSlot(std::string_view key, std::size_t hash) const {
    if (slots_.empty()) {
      return 0;
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t hashHigh = hashHighOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.entry == kEmpty ||
          (slot.hashHigh == hashHigh && entries_[slot.entry - 1].first == key)) {
        return at;
      }
    }
  }

  void rebuildIndex(std::size_t slotCount) {
    std::vector<Slot>(slotCount).swap(slots_);
    const std::size_t mask = slotCount - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::size_t hash = hashOf(entries_[i].first);
      std::size_t at = hash & mask;
      while (slots_[at].entry != kEmpty) {
        at = (at + 1) & mask;
      }
      slots_[at] = Slot{hashHighOf(hash), static_cast<std::uint32_t>(i + 1)};
    }
  }

  std::vector<value_type> entries_;
  std::vector<Slot> slots_;
};
