/*
 * Walks a JSON object and fills a plain record through its field table. DecodeDocument makes a
 * decoder, Record finds the table entry for a member's name, and the entry's function calls back
 * into a typed method here, or into Record again for a nested object. They share one reader, whose
 * position moves on as values are taken, and the names of the current record and field, which
 * serve error messages. When a read fails, the document is scanned again for a syntax error, which
 * takes precedence.
 */
#include "platform/json/decode.h"

#include "platform/json/base64.h"
#include "platform/json/fold.h"
#include "platform/text/base64.h"

namespace platform::json {

namespace errors = platform::errors;

namespace {

// Two full passes, so an exact key later in the table beats an earlier one that merely folds: with
// key listed before KEY, the name KEY takes the second and Key the first. A null result means an
// unknown member.
const Field* FindField(const RecordType& type, std::string_view name) {
  for (const Field& field : type.fields) {
    if (field.key == name) return &field;
  }
  for (const Field& field : type.fields) {
    if (EqualFold(field.key, name)) return &field;
  }
  return nullptr;
}

}  // namespace

Error Decoder::Mismatch(Kind got, std::string_view wantedType) const {
  std::string message = "json: cannot unmarshal ";
  message += KindName(got);
  if (field_.empty()) {
    message += " into value";
  } else {
    message += " into field ";
    message += record_;
    message += '.';
    message += field_;
  }
  message += " of type ";
  message += wantedType;
  return errors::New(std::move(message));
}

Result<bool> Decoder::TakeNull(Kind kind) {
  if (kind != Kind::kNull) return false;
  if (Error err = reader_.ReadNull()) return errors::Fail(err);
  return true;
}

Error Decoder::Text(std::string& out) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  if (*kind == Kind::kNull) return reader_.ReadNull();
  if (*kind != Kind::kString) return Mismatch(*kind, "string");
  auto text = reader_.ReadString();
  if (!text) return text.error();
  out.assign(*text);
  return {};
}

Error Decoder::Bool(bool& out) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  if (*kind == Kind::kNull) return reader_.ReadNull();
  if (*kind != Kind::kBool) return Mismatch(*kind, "bool");
  auto value = reader_.ReadBool();
  if (!value) return value.error();
  out = *value;
  return {};
}

// Null leaves inDocument untouched, so a caller has to set it beforehand.
Result<std::optional<std::string_view>> Decoder::ByteStringText(
    bool* inDocument) {
  auto kind = reader_.Peek();
  if (!kind) return platform::errors::Fail(kind.error());
  if (*kind == Kind::kNull) {
    if (Error err = reader_.ReadNull()) return platform::errors::Fail(err);
    return std::nullopt;
  }
  if (*kind != Kind::kString) {
    return platform::errors::Fail(Mismatch(*kind, "[]byte"));
  }
  auto text = reader_.ReadString(inDocument);
  if (!text) return platform::errors::Fail(text.error());
  return *text;
}

Error Decoder::Bytes(std::optional<std::string>& out) {
  auto text = ByteStringText();
  if (!text) return text.error();
  // Asks whether the value was null, not whether it was empty: "" goes on and gives present, empty
  // bytes.
  if (!*text) {
    out.reset();
    return {};
  }
  auto bytes = DecodeBase64(**text);
  if (!bytes) return bytes.error();
  out = std::move(*bytes);
  return {};
}

Error Decoder::Base64(Base64Bytes& out) {
  bool inDocument = false;
  auto text = ByteStringText(&inDocument);
  if (!text) return text.error();
  if (!*text) {
    out = {};
    return {};
  }
  // Only text that is the document's own bytes (an unescaped string in a
  // document that lasts) is kept as text: a copy of the text would take a
  // third more memory than the bytes it stands for.
  if (document_.MayBeBorrowed() && inDocument &&
      platform::text::IsCanonicalBase64(**text)) {
    out = Base64Bytes::FromText(**text);
    return {};
  }
  auto bytes = DecodeBase64(**text);
  if (!bytes) return bytes.error();
  out = Base64Bytes::FromBytes(std::move(*bytes));
  return {};
}

Error Decoder::DecodedBase64(Base64Bytes& out) {
  bool inDocument = false;
  auto text = ByteStringText(&inDocument);
  // Emptied ahead of both early returns, so a null after an earlier text also removes that text's
  // bytes.
  decoded_->clear();
  if (!text) return text.error();
  if (!*text) {
    out = {};
    return {};
  }
  bool canonical = false;
  if (Error err = DecodeBase64Into(**text, *decoded_, &canonical)) return err;
  // As in Base64: only the document's own canonical text is kept as text.
  if (document_.MayBeBorrowed() && inDocument && canonical) {
    out = Base64Bytes::FromText(**text);
  } else {
    // Copied, not moved: the buffer must still hold the bytes for the caller.
    out = Base64Bytes::FromBytes(*decoded_);
  }
  return {};
}

Error Decoder::TextList(std::vector<std::string>& out) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  out.clear();
  if (*kind == Kind::kNull) return reader_.ReadNull();
  if (*kind != Kind::kArray) return Mismatch(*kind, "[]string");
  if (Error err = reader_.BeginArray()) return err;
  while (true) {
    auto more = reader_.NextElement();
    if (!more) return more.error();
    if (!*more) return {};
    // Null leaves the new element as the empty string it starts as, so ["x", null] gives two
    // elements.
    if (Error err = Text(out.emplace_back())) return err;
  }
}

Error Decoder::Raw(std::string& out) {
  auto raw = reader_.Skip();
  if (!raw) return raw.error();
  out.assign(*raw);
  return {};
}

// record must point to the type whose members the table names, since the field readers cast the
// untyped pointer back to it.
Error Decoder::Record(void* record, const RecordType& type) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  if (*kind == Kind::kNull) return reader_.ReadNull();
  if (*kind != Kind::kObject) return Mismatch(*kind, type.name);
  if (Error err = reader_.BeginObject()) return err;
  // The names change only after the kind check, so an array in place of an Inner is reported
  // against Sample.Required, the outer record's field. They are put back after the loop, which
  // leaves by break even on errors, so members after a nested object are reported under the outer
  // names again.
  const std::string_view outerRecord = record_;
  const std::string_view outerField = field_;
  record_ = type.name;
  Error err;
  while (!err) {
    std::string_view name;
    auto more = reader_.NextMember(name);
    if (!more) {
      err = more.error();
      break;
    }
    if (!*more) break;
    if (const Field* field = FindField(type, name)) {
      field_ = field->key;
      err = field->decode(*this, record);
    } else if (auto skipped = reader_.Skip(); !skipped) {
      err = skipped.error();
    }
  }
  record_ = outerRecord;
  field_ = outerField;
  return err;
}

Error DecodeDocument(Document document, void* record, const RecordType& type,
                     std::string* decoded) {
  Decoder decoder(document, decoded);
  Error err = decoder.Record(record, type);
  if (!err) err = decoder.reader().Finish();
  if (err) {
    // With {"Text":1} x the read first fails on the number, yet the stray x at offset 11 is what
    // gets reported. A successful read skips this second scan.
    if (Error syntaxErr = Validate(document.bytes())) return syntaxErr;
  }
  return err;
}

}  // namespace platform::json
