// A map from texts to values on a FlatIndex (core/flat_index.h): the
// entries lie in one vector in the order they were added. A key of up to 15
// bytes needs no allocation of its own.
//
// A reference or iterator to an entry stays valid until the next insertion
// (which may move the vector) or clear.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/flat_index.h"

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

  // Makes room for `count` entries, so that filling the table to that size
  // neither moves the entries nor rebuilds the index.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    index_.reserve(count, entries_.size(), keyAt());
  }

  // Empties the table and gives its memory back to the allocator.
  void clear() {
    std::vector<value_type>().swap(entries_);
    index_.clear();
  }

  // Adds key -> value made of `args` when the key is not in the table yet;
  // the entry of the key and whether it was added.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
    return try_emplace_hashed(hashOf(key), key, std::forward<Args>(args)...);
  }

  // The hash by which the table finds a key.
  static std::size_t hashOf(std::string_view key) { return FlatIndex::hashOf(key); }
  // Starts loading the key's first slot into the cache, for a try_emplace of
  // it a few keys later: in a table of megabytes that slot is a miss of the
  // cache, the most of an insertion's time.
  void prefetch(std::size_t hash) const { index_.prefetch(hash); }
  // try_emplace of a key whose hash (hashOf) is known already.
  template <class... Args>
  std::pair<iterator, bool> try_emplace_hashed(std::size_t hash, std::string_view key, Args&&... args) {
    if (const std::size_t found = index_.find(key, hash, keyAt()); found != FlatIndex::npos) {
      return {entries_.begin() + static_cast<std::ptrdiff_t>(found), false};
    }
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    index_.add(hash, entries_.size() - 1, keyAt());
    return {entries_.end() - 1, true};
  }

  template <class V>
  std::pair<iterator, bool> emplace(std::string_view key, V&& value) {
    return try_emplace(key, std::forward<V>(value));
  }

  iterator find(std::string_view key) {
    const std::size_t found = index_.find(key, FlatIndex::hashOf(key), keyAt());
    return found == FlatIndex::npos ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(found);
  }
  const_iterator find(std::string_view key) const { return const_cast<FlatStringMap*>(this)->find(key); }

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
  auto keyAt() const {
    return [this](std::size_t position) -> std::string_view { return entries_[position].first; };
  }

  std::vector<value_type> entries_;
  FlatIndex index_;
};
