#include "core/week_slot.h"

#include <fmt/format.h>

#include <cctype>
#include <climits>
#include <optional>

#include "core/log.h"
#include "core/replay_clock.h"
#include "core/time_text.h"

static_assert(std::atomic<WeekSlot>::is_always_lock_free, "the engine tick and the parking code share g_nowSlot");

std::atomic<WeekSlot> g_nowSlot{WeekSlot{}};

namespace {

// The reading rules of std::stoi, with the reasons this program has always
// logged for its failures.
struct SlotParse {
  std::optional<int> value;
  const char* error = nullptr;
};

SlotParse lf_parseInt(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t digitsStart = at;
  long long magnitude = 0;
  bool tooLarge = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (!tooLarge) {
      magnitude = magnitude * 10 + (text[at] - '0');
      tooLarge = magnitude > static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (at == digitsStart) {
    return {std::nullopt, "invalid stoi argument"};
  }
  const long long value = negative ? -magnitude : magnitude;
  if (tooLarge || value > INT_MAX || value < INT_MIN) {
    return {std::nullopt, "stoi argument out of range"};
  }
  return {static_cast<int>(value), nullptr};
}

}  // namespace

WeekSlot gf_weekSlotNow() {
  const std::time_t now = gf_clockEpoch().seconds;
  const std::tm calendar = gf_utcCalendar(now);
  const int weekday = calendar.tm_wday == 0 ? 7 : calendar.tm_wday;  // tm counts Sunday as 0
  return WeekSlot(static_cast<std::uint32_t>(weekday), static_cast<std::uint32_t>(gf_halfHourSlotOf(now)));
}

int gf_weekSlotDistance(WeekSlot a, WeekSlot b) {
  const auto later = [](WeekSlot x, WeekSlot y) {
    if (x.weekday() == 1 && y.weekday() == 7) {
      return true;
    }
    if (x.weekday() == 7 && y.weekday() == 1) {
      return false;
    }
    if (x.weekday() != y.weekday()) {
      return x.weekday() > y.weekday();
    }
    return x.slot() >= y.slot();
  };
  const WeekSlot& last = later(a, b) ? a : b;
  const WeekSlot& first = later(a, b) ? b : a;
  long long distance = (static_cast<long long>(last.weekday()) - first.weekday()) * kSlotsPerDay +
                       static_cast<long long>(last.slot()) - first.slot();
  if (last.weekday() == 1 && first.weekday() == 7) {
    distance += kSlotsPerWeek;
  }
  return static_cast<int>(distance);
}

HalfHourSet gf_hours2bitset(std::string_view text) {
  HalfHourSet hours;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);

    const SlotParse parsed = lf_parseInt(item);
    const char* error = parsed.error;
    if (!error && (*parsed.value < 0 || *parsed.value >= kSlotsPerDay)) {
      error = "invalid bitset position";
    }
    if (error) {
      gf_logError(fmt::format("exception {} in lf_hours2bitset", error));
      break;
    }
    hours.set(static_cast<std::size_t>(*parsed.value));
  }
  return hours;
}

std::string gf_bitset2hours(const HalfHourSet& hours) {
  std::string text;
  for (std::size_t slot = 0; slot < hours.size(); ++slot) {
    if (hours.test(slot)) {
      if (!text.empty()) {
        text += ',';
      }
      text += std::to_string(slot);
    }
  }
  return text;
}
