// A recursive folder walk shared out among scan tasks. On one thread the walk
// of a large Community folder (tens of thousands of folders to list) set the
// pace of a scan while the other cores waited; here the thread that starts
// the walk hands whole sub-folders to scan tasks whenever a task slot is
// free, and each task does the same with the sub-folders it meets, so that
// every core lists and reads. The entries are examined, and the files worked
// on, by whichever thread walks them; what they give back is put together
// on the starting thread in the order of a walk on one thread (the file
// system's order, depth first), whatever the order in which the tasks
// finish.
//
// The starting thread is no task: it works on no file itself, but hands
// each to a task of its own, waiting for a slot; while it waits, it takes
// what the tasks have given back so far in that order, so that the work on
// their results (the files a scan writes from them) goes on beside the
// tasks, not after them. At most g_taskLimit tasks run at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/scan_tasks.h"

// What the walk does with an entry once it has been examined.
enum class WalkStep {
  kOn,        // nothing more; the walk goes below it when it is a folder
  kNotBelow,  // the walk does not go below it
  kWork,      // the entry is worked on (on a scan task)
  kStop,      // the walk ends here: nothing after it is handed on
};

template <typename Item>
class SplitWalk {
 public:
  using Items = std::vector<Item>;
  // Examines one entry, adding what it has to say to the items; any thread,
  // several at once; throws nothing.
  using Examine = std::function<WalkStep(const std::filesystem::directory_entry&, Items&)>;
  // Works on an entry that Examine answered with kWork; on a scan task;
  // throws nothing.
  using Work = std::function<void(const std::filesystem::directory_entry&, Items&)>;

  SplitWalk(Examine examine, Work work) : examine_(std::move(examine)), work_(std::move(work)) {}

  // Walks everything below `root` (directory links are not followed) and
  // hands every item to `take` in the order of a walk on one thread: while
  // the walk waits for a task slot, the items ready so far in that order (up
  // to the first part of the walk whose task still runs), the rest after the
  // walk. When the walk itself fails (a folder cannot be opened or read
  // further), `failed` gets the error's text at that point and the items
  // after it are dropped; so are the items after an entry examined as kStop,
  // wherever in the walk the other tasks have got to. Returns once every task
  // of the walk has ended; an exception of `take` or `failed` ends the
  // hand-over (nothing more is taken) and is raised then.
  void run(const std::filesystem::path& root, const std::function<void(Item&&)>& take,
           const std::function<void(const std::string&)>& failed) const {
    Events events;
    HandOver handOver(events, take, failed);
    walkBelow(root, events, &handOver);
    handOver.handAll();
  }

 private:
  struct Failure {
    std::string text;
  };
  struct Stop {};
  struct Stretch;
  using Event = std::variant<Item, Stretch, Failure, Stop>;
  using Events = std::vector<Event>;
  // A part of the walk on a task: its events once the task has ended.
  struct Stretch {
    std::future<Events> events;
  };

  // The hand-over of the walk's events in their order, on the starting
  // thread: from the events the walk appends to `top`, and from the events
  // of each part of the walk that a task did, in turn.
  class HandOver {
   public:
    HandOver(Events& top, const std::function<void(Item&&)>& take,
             const std::function<void(const std::string&)>& failed)
        : top_(top), take_(take), failed_(failed) {}

    // Hands over the events that are ready: up to the first part of the walk
    // whose task still runs.
    void handReady() { handOn(false); }
    // Hands over the rest, waiting for every task, also those after the
    // end; then raises the exception that ended the hand-over, if any.
    void handAll() {
      handOn(true);
      if (error_) {
        std::rethrow_exception(error_);
      }
    }

   private:
    struct Level {
      Events events;
      std::size_t next = 0;
    };

    void handOn(bool wait) {
      for (;;) {
        Events& events = inner_.empty() ? top_ : inner_.back().events;
        std::size_t& next = inner_.empty() ? topNext_ : inner_.back().next;
        if (next == events.size()) {
          if (inner_.empty()) {
            return;
          }
          inner_.pop_back();
          continue;
        }
        Event& event = events[next];
        if (Stretch* stretch = std::get_if<Stretch>(&event)) {
          if (!wait && stretch->events.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
          }
          Events stretchEvents;
          try {
            stretchEvents = stretch->events.get();
          } catch (...) {
            stretchEvents.emplace_back(Failure{gf_errorText(std::current_exception())});
          }
          ++next;
          inner_.push_back(Level{std::move(stretchEvents)});  // `events` and `next` go stale here
          continue;
        }
        ++next;
        handOne(event);
      }
    }

    // After a failure or a stop nothing more is handed over.
    void handOne(Event& event) {
      if (ended_) {
        return;
      }
      try {
        if (Item* item = std::get_if<Item>(&event)) {
          take_(std::move(*item));
        } else if (const Failure* failure = std::get_if<Failure>(&event)) {
          ended_ = true;
          failed_(failure->text);
        } else {
          ended_ = true;
        }
      } catch (...) {
        ended_ = true;
        error_ = std::current_exception();
      }
    }

    Events& top_;
    std::size_t topNext_ = 0;
    std::vector<Level> inner_;  // the parts of the walk being handed over, the innermost last
    const std::function<void(Item&&)>& take_;
    const std::function<void(const std::string&)>& failed_;
    bool ended_ = false;
    std::exception_ptr error_;
  };

  // The walk goes into a folder itself, not into a link to one.
  static bool lf_entered(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return !entry.is_symlink(error) && entry.is_directory(error) && !error;
  }

  static void lf_append(Events& events, Items& items) {
    for (Item& item : items) {
      events.emplace_back(std::in_place_type<Item>, std::move(item));
    }
  }

  // Runs the job on a task that holds a slot taken for it; with no thread to
  // be had, on this thread.
  static Stretch lf_start(std::function<Events()> job) {
    auto task = std::make_shared<std::packaged_task<Events()>>([job = std::move(job)] {
      const TaskDoneGuard done;
      return job();
    });
    Stretch stretch{task->get_future()};
    try {
      gf_startScanTask([task] { (*task)(); });
    } catch (const std::system_error&) {
      (*task)();
    }
    return stretch;
  }

  Events workOn(const std::filesystem::directory_entry& entry) const {
    Items items;
    work_(entry, items);
    Events events;
    lf_append(events, items);
    return events;
  }

  // The starting thread's wait for a task slot, in which it hands over
  // what is ready.
  static void lf_takeSlot(HandOver& handOver) {
    using namespace std::chrono_literals;
    while (!gf_tryTakeTaskSlot()) {
      handOver.handReady();
      hcy::sleepFor(10us);
    }
  }

  // Whether a folder the walk would enter goes to a task of its own. The
  // starting thread hands off every one, waiting for a slot; a task only
  // while a slot is free, and not the first folder of its parent, so that a
  // folder with a single sub-folder (a package's SimObjects, its Airplanes)
  // does not go from task to task.
  static bool lf_handOff(HandOver* starting, bool firstOfParent) {
    if (starting != nullptr) {
      lf_takeSlot(*starting);
      return true;
    }
    return !firstOfParent && gf_tryTakeTaskSlot();
  }

  // `starting`: the hand-over when this is the starting thread, null on a
  // task.
  void walkBelow(const std::filesystem::path& folder, Events& events, HandOver* starting) const {
    const bool onTask = starting == nullptr;
    try {
      // The folders met so far in each folder of the walk's current path.
      std::vector<int> foldersMet;
      for (auto walk = std::filesystem::recursive_directory_iterator(folder);
           walk != std::filesystem::recursive_directory_iterator(); ++walk) {
        const std::filesystem::directory_entry& entry = *walk;
        const auto depth = static_cast<std::size_t>(walk.depth());
        foldersMet.resize(depth + 1);  // the counts of a folder left behind go
        Items items;
        const WalkStep step = examine_(entry, items);
        if (step == WalkStep::kWork && onTask) {
          work_(entry, items);
        }
        lf_append(events, items);
        if (step == WalkStep::kStop) {
          events.emplace_back(Stop{});
          return;
        }
        if (step != WalkStep::kOn) {
          walk.disable_recursion_pending();
        }
        if (step == WalkStep::kWork && !onTask) {
          lf_takeSlot(*starting);
          events.emplace_back(lf_start([this, entry] { return workOn(entry); }));
        } else if (step == WalkStep::kOn && lf_entered(entry) && lf_handOff(starting, foldersMet[depth]++ == 0)) {
          walk.disable_recursion_pending();
          events.emplace_back(lf_start([this, below = entry.path()] {
            Events inner;
            walkBelow(below, inner, nullptr);
            return inner;
          }));
        }
      }
    } catch (const std::exception& error) {
      events.emplace_back(Failure{error.what()});
    }
  }

  Examine examine_;
  Work work_;
};
