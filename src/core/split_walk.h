// A recursive folder walk shared out among scan tasks. On one thread the walk
// of a large Community folder (tens of thousands of folders to list) set the
// pace of a scan while the other cores waited; here the walk's top level
// hands whole sub-folders to scan tasks whenever a task slot is free, and
// each task does the same with the sub-folders it meets, so that every core
// lists and reads. The entries are examined, and the files worked on, by
// whichever thread walks them; what they give back is put together on the
// thread that starts the walk in the order of a walk on one thread (the file
// system's order, depth first), whatever the order in which the tasks
// finish.
//
// The walk's top level runs on a thread of its own, which is no task: it
// works on no file itself, but hands each folder and file to a task of its
// own, waiting for a slot. The thread that starts the walk meanwhile takes
// what the tasks give back, in that order, as soon as it is there: its work
// on the results (the files a scan writes from them) goes on beside the
// tasks, and never keeps a free slot waiting for its next task. At most
// g_taskLimit tasks run at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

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
  // hands every item to `take`, on the calling thread, in the order of a
  // walk on one thread, each as soon as it and all before it are there.
  // When the walk itself fails (a folder cannot be opened or read further),
  // `failed` gets the error's text at that point and the items after it are
  // dropped; so are the items after an entry examined as kStop, wherever in
  // the walk the other tasks have got to. Returns once every task of the
  // walk has ended; an exception of `take` or `failed` ends the hand-over
  // (nothing more is taken) and is raised then.
  void run(const std::filesystem::path& root, const std::function<void(Item&&)>& take,
           const std::function<void(const std::string&)>& failed) const {
    TopEvents top;
    const auto walkTop = [this, &root, &top] {
      try {
        walkBelow(root, [&top](Event&& event) { top.add(std::move(event)); }, false);
      } catch (...) {
        top.add(Event(std::in_place_type<Failure>, gf_errorText(std::current_exception())));
      }
      top.end();
    };
    HandOver handOver(take, failed);
    {
      std::jthread walker;  // joined before the hand-over's error is raised
      try {
        walker = std::jthread(walkTop);
      } catch (const std::system_error&) {
        walkTop();  // no thread to be had: the whole top level first
      }
      while (std::optional<Event> event = top.next()) {
        handOver.hand(*event);
      }
    }
    handOver.raiseError();
  }

 private:
  struct Failure {
    // Spelled out: clang before 16 cannot build an aggregate from
    // parentheses, as std::in_place_type construction does.
    explicit Failure(std::string message) : text(std::move(message)) {}
    std::string text;
  };
  struct Stop {};
  struct Stretch;
  using Event = std::variant<Item, Stretch, Failure, Stop>;
  using Events = std::vector<Event>;
  using Emit = std::function<void(Event&&)>;
  // A part of the walk on a task: its events once the task has ended.
  struct Stretch {
    std::future<Events> events;
  };

  // The events of the walk's top level: added by its thread, taken in their
  // order by the thread that hands them over.
  class TopEvents {
   public:
    void add(Event&& event) {
      {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
      }
      changed_.notify_one();
    }
    void end() {
      {
        const std::lock_guard lock(mutex_);
        ended_ = true;
      }
      changed_.notify_one();
    }
    // The next event, once it is there; none when the walk has ended and
    // every event was taken.
    std::optional<Event> next() {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return taken_ < events_.size() || ended_; });
      if (taken_ == events_.size()) {
        return std::nullopt;
      }
      return std::move(events_[taken_++]);
    }

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::size_t taken_ = 0;
    bool ended_ = false;
  };

  // Hands the events over in their order; after a failure or a stop nothing
  // more, though every part of the walk is still waited for.
  class HandOver {
   public:
    HandOver(const std::function<void(Item&&)>& take, const std::function<void(const std::string&)>& failed)
        : take_(take), failed_(failed) {}

    void hand(Event& event) {
      if (Stretch* stretch = std::get_if<Stretch>(&event)) {
        Events inner;
        try {
          inner = stretch->events.get();
        } catch (...) {
          inner.emplace_back(std::in_place_type<Failure>, gf_errorText(std::current_exception()));
        }
        for (Event& innerEvent : inner) {
          hand(innerEvent);
        }
        return;
      }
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

    void raiseError() const {
      if (error_) {
        std::rethrow_exception(error_);
      }
    }

   private:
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

  static void lf_emitItems(const Emit& emit, Items& items) {
    for (Item& item : items) {
      emit(Event(std::in_place_type<Item>, std::move(item)));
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
    lf_emitItems([&events](Event&& event) { events.push_back(std::move(event)); }, items);
    return events;
  }

  // Whether a folder the walk would enter goes to a task of its own. The
  // top level hands off every one, waiting for a slot; a task only while a
  // slot is free, and not the first folder of its parent, so that a folder
  // with a single sub-folder (a package's SimObjects, its Airplanes) does
  // not go from task to task.
  static bool lf_handOff(bool onTask, bool firstOfParent) {
    if (!onTask) {
      gf_takeTaskSlot();
      return true;
    }
    return !firstOfParent && gf_tryTakeTaskSlot();
  }

  void walkBelow(const std::filesystem::path& folder, const Emit& emit, bool onTask) const {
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
        lf_emitItems(emit, items);
        if (step == WalkStep::kStop) {
          emit(Event(std::in_place_type<Stop>));
          return;
        }
        if (step != WalkStep::kOn) {
          walk.disable_recursion_pending();
        }
        if (step == WalkStep::kWork && !onTask) {
          gf_takeTaskSlot();
          emit(Event(std::in_place_type<Stretch>, lf_start([this, entry] { return workOn(entry); })));
        } else if (step == WalkStep::kOn && lf_entered(entry) && lf_handOff(onTask, foldersMet[depth]++ == 0)) {
          walk.disable_recursion_pending();
          emit(Event(std::in_place_type<Stretch>, lf_start([this, below = entry.path()] {
                       Events inner;
                       walkBelow(below, [&inner](Event&& event) { inner.push_back(std::move(event)); }, true);
                       return inner;
                     })));
        }
      }
    } catch (const std::exception& error) {
      emit(Event(std::in_place_type<Failure>, error.what()));
    }
  }

  Examine examine_;
  Work work_;
};
