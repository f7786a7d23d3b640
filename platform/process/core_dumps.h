// Keeps the process's memory out of core files: a run holds every private
// key of the cluster, and a core file would land in the working folder.
#pragma once

namespace platform::process {

// Makes the process non-dumpable and its core size limit 0, as key agents
// do, so that SIGQUIT or a crash writes no core file. Lowering both is
// always allowed.
void DisableCoreDumps();

}  // namespace platform::process
