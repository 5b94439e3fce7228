// Lines held back on one thread. The scans read many files side by side, and
// the lines each file's reading adds to a shared list (the log, a report)
// would land in the order the readers happen to finish. While a LineHold of
// a list lives on a thread, that thread's lines for the list go into the
// hold instead; the scan hands them over with the file's result and adds
// them in the order of its files.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One kind of hold per list: Tag names the list; Line is what is held of one
// line (its text, or the text with where it goes).
template <typename Tag, typename Line = std::string>
class LineHold {
 public:
  LineHold() : outer_(current_) { current_ = &lines_; }
  ~LineHold() { current_ = outer_; }
  LineHold(const LineHold&) = delete;
  LineHold& operator=(const LineHold&) = delete;

  // The lines held so far, taken out of the hold.
  std::vector<Line> take() { return std::exchange(lines_, {}); }

  // The calling thread's innermost hold of this list; null when there is
  // none, and the line goes to the list itself.
  static std::vector<Line>* current() { return current_; }

 private:
  std::vector<Line> lines_;
  std::vector<Line>* outer_;
  static inline thread_local std::vector<Line>* current_ = nullptr;
};
