#include "output.h"

namespace migrate {

namespace errors = platform::errors;

errors::Result<platform::io::ReplacingFile> createOutput(
    const outputFolder& output, const std::string& name, mode_t mode) {
  if (output.input && output.folder.IdentityOf(name) == output.input) {
    return errors::Fail(errors::New(name + " is the input archive"));
  }
  return platform::io::ReplacingFile::Create(output.folder, name, mode);
}

}  // namespace migrate
