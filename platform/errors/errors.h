// Error values: a message and an optional wrapped cause, compared by identity.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace platform::errors {

// A cheap handle to an immutable error node. An empty Error means success.
class [[nodiscard]] Error {
 public:
  Error() = default;

  // True when this holds a failure.
  explicit operator bool() const { return node_ != nullptr; }

  // The full message text; empty for success.
  const std::string& Message() const;

  // The wrapped cause, or an empty Error when there is none.
  Error Cause() const;

  // Identity: the same node, not merely the same text.
  friend bool operator==(const Error& a, const Error& b) {
    return a.node_ == b.node_;
  }

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Node> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  std::shared_ptr<const Node> node_;

  friend Error New(std::string message);
  friend Error Wrap(std::string_view phrase, const Error& cause);
  friend Error Describe(const Error& kind, const Error& cause);
};

// A new error node with the given text and no cause. Each call makes a new
// identity, so a distinguished error is created once and shared.
//
// A message an operator can see is declared in its library's table and
// made by its name (message_table.h). A text given here is that of a
// message no operator sees, with a comment beside the call that says why,
// or of a library that keeps no table: its messages are the causes that the
// manual pages leave to it (the system's reasons, the JSON and X.509
// readers' messages).
Error New(std::string message);

// "phrase: cause" that keeps the cause reachable for Is (Go's %w).
Error Wrap(std::string_view phrase, const Error& cause);

// "phrase: cause" as plain text; the cause is not reachable (Go's %v).
Error Describe(std::string_view phrase, const Error& cause);

// The same with a distinguished error as the phrase, which stays reachable
// for Is while the cause does not (Go's "%w: %v"): a failure recognised by
// its kind that still says what caused it.
Error Describe(const Error& kind, const Error& cause);

// Whether target is err itself or any cause along err's chain.
bool Is(const Error& err, const Error& target);

// A result or an error, never both.
template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure from a function that gives Result<T>.
inline std::unexpected<Error> Fail(Error err) {
  return std::unexpected<Error>(std::move(err));
}

// The end of a stream: the normal end of a walk ("EOF"). One shared node.
const Error& EndOfStream();

// Data that ends where more was required ("unexpected EOF"). One shared node.
const Error& UnexpectedEOF();

// Go-style %q: double quotes, backslash escapes for quotes, backslashes and
// non-printable characters; invalid UTF-8 bytes as \x escapes.
std::string Quote(std::string_view text);

}  // namespace platform::errors
