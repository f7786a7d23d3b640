// Names that must not outlive an interrupted run: when SIGINT, SIGTERM,
// SIGHUP or SIGQUIT arrives, the files held here are removed and the process
// then ends by that same signal, as it would without a handler.
#pragma once

#include <signal.h>

#include <string_view>

#include "platform/errors/errors.h"

namespace platform::io {

// Installs the handler for the four signals. Until it is called the names
// held below are only bookkeeping.
void RemoveNamesOnInterrupt();

// The four signals held back for the life of the object, so that a name is
// never created or renamed without the handler knowing it. A signal that
// arrives meanwhile is handled when the object goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// How many names can be held at once: a run holds one new name at a time,
// and the rest leave room for callers that hold more.
inline constexpr int kNamesHeldAtOnce = 8;

// A name in a folder that the handler removes, from Hold until Release.
// Both are called with the signals held (InterruptsHeld). The folder's
// descriptor must stay open while the name is held.
class NameRemovedOnInterrupt {
 public:
  NameRemovedOnInterrupt() = default;
  ~NameRemovedOnInterrupt() { Release(); }
  NameRemovedOnInterrupt(NameRemovedOnInterrupt&& other) noexcept;
  NameRemovedOnInterrupt& operator=(NameRemovedOnInterrupt&&) = delete;
  NameRemovedOnInterrupt(const NameRemovedOnInterrupt&) = delete;
  NameRemovedOnInterrupt& operator=(const NameRemovedOnInterrupt&) = delete;

  // Fails, holding nothing, when the name is longer than a place holds or
  // every place is taken; the error says which.
  platform::errors::Error Hold(int folder, std::string_view name);
  void Release();

 private:
  int slot_ = -1;
};

}  // namespace platform::io
