#include "output.h"

#include "messages.h"
#include "platform/io/buffered.h"

namespace migrate {

namespace errors = platform::errors;

outputFailure commitOutput(const outputFolder& output, const std::string& name,
                           mode_t mode, const outputFill& fill) {
  if (output.input && output.folder.IdentityOf(name) == output.input) {
    return {outputStep::kCreate, errors::New<Msg::kInputArchive>(name)};
  }
  auto file = platform::io::ReplacingFile::Create(output.folder, name, mode);
  if (!file) return {outputStep::kCreate, file.error()};
  // Destroyed before the file, which removes itself unless committed: the
  // buffer's bytes are never written after a failure.
  platform::io::BufferedWriter buffered(*file);
  if (errors::Error err = fill(buffered)) return {outputStep::kFill, err};
  // Until these succeed the output is not on disk whole: its end (and, for
  // a small output, all of it) may still be in the buffer.
  if (errors::Error err = buffered.Flush()) return {outputStep::kFlush, err};
  if (errors::Error err = file->Commit()) return {outputStep::kCommit, err};
  return {};
}

}  // namespace migrate
