#include "stops.h"

#include "messages.h"

namespace migrate {

namespace errors = platform::errors;

errors::Error stopNoArchive() { return errors::New<Msg::kNoArchive>(); }

errors::Error stopOpening(const errors::Error& cause) {
  return errors::Describe<Msg::kOpenBackup>(cause);
}

errors::Error stopVersion(const errors::Error& cause) {
  return errors::Describe<Msg::kArchiveVersion>(cause);
}

errors::Error stopNotVersionOne() { return errors::New<Msg::kNotVersionOne>(); }

errors::Error stopScan(const errors::Error& cause) {
  return errors::Describe<Msg::kReadResources>(cause);
}

errors::Error stopNewArchive(const errors::Error& cause) {
  return errors::Describe<Msg::kGenerateArchive>(cause);
}

errors::Error stopResolvers(const errors::Error& cause) {
  return errors::Describe<Msg::kGenerateResolvers>(cause);
}

}  // namespace migrate
