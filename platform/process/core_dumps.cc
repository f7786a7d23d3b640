/*
 * Turns core files off in two ways; the hard limit drops too, so an unprivileged process cannot
 * raise it again.
 */
#include "platform/process/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace platform::process {

void DisableCoreDumps() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace platform::process
