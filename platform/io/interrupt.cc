#include "platform/io/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <utility>

namespace platform::io {

namespace {

constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct Place {
  std::atomic<bool> held{false};
  int folder = AT_FDCWD;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free);

Place places[kNamesHeldAtOnce];

// Only calls that are safe in a signal handler: unlinkat, sigaction, raise.
void removeNamesAndEnd(int signal) {
  for (Place& place : places) {
    if (place.held.load(std::memory_order_acquire)) {
      ::unlinkat(place.folder, place.name, 0);
    }
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  // Held until the handler returns, then delivered with its default action.
  ::raise(signal);
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

}  // namespace

void RemoveNamesOnInterrupt() {
  struct sigaction handler {};
  handler.sa_handler = removeNamesAndEnd;
  // The other three wait while one is handled.
  handler.sa_mask = interruptSet();
  for (int signal : kInterrupts) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // A signal ignored by whoever started the run stays ignored, as
    // nohup expects.
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

NameRemovedOnInterrupt::NameRemovedOnInterrupt(
    NameRemovedOnInterrupt&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

platform::errors::Error NameRemovedOnInterrupt::Hold(int folder,
                                                     std::string_view name) {
  Release();
  if (name.size() > NAME_MAX) {
    return platform::errors::New("name too long to remove on interrupt");
  }
  for (int i = 0; i < kNamesHeldAtOnce; ++i) {
    Place& place = places[i];
    if (place.held.load(std::memory_order_relaxed)) continue;
    place.folder = folder;
    std::memcpy(place.name, name.data(), name.size());
    place.name[name.size()] = '\0';
    // The handler sees the name whole or not at all.
    place.held.store(true, std::memory_order_release);
    slot_ = i;
    return {};
  }
  return platform::errors::New("too many new files held at once");
}

void NameRemovedOnInterrupt::Release() {
  if (slot_ < 0) return;
  places[slot_].held.store(false, std::memory_order_release);
  slot_ = -1;
}

}  // namespace platform::io
