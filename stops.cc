/*
 * Builds the error for each way a run can stop; printing and exiting are left to the caller.
 * Failed steps go through errors::Describe, which sets phrase and cause together, as in "unable to
 * open backup: open none.tar: no such file or directory", while refusals without a cause are plain
 * errors::New messages.
 */
#include "stops.h"

namespace migrate {

namespace errors = platform::errors;

errors::Error stopNoArchive() {
  return errors::New("Please specify a v1 archive with the `--archive` flag");
}

errors::Error stopOpening(const errors::Error& cause) {
  return errors::Describe("unable to open backup", cause);
}

errors::Error stopVersion(const errors::Error& cause) {
  return errors::Describe("unable to get archive version", cause);
}

errors::Error stopNotVersionOne() {
  return errors::New("this tool only accepts v1 backup archives");
}

errors::Error stopScan(const errors::Error& cause) {
  return errors::Describe("unable to read ACME resources from archive", cause);
}

errors::Error stopNewArchive(const errors::Error& cause) {
  return errors::Describe("unable to generate new archive", cause);
}

errors::Error stopResolvers(const errors::Error& cause) {
  return errors::Describe("unable to generate certificate resolvers", cause);
}

}  // namespace migrate
