// Table-driven decoding of JSON objects into plain records. A record type
// lists its fields once (key and how to read the value); one routine reads
// any record.
//
// Rules: member names match keys exactly first, then without regard to letter
// case; unknown members are skipped (but still checked); members apply in
// document order, so a later text, truth value or byte string wins, a later
// list replaces the earlier one, and a later record is read on top of the
// earlier one. Null leaves text, truth values and required records unchanged,
// makes lists, byte strings and optional records absent, and is kept as the
// text of a raw value. A value of the wrong JSON type fails the whole read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/base64.h"
#include "platform/json/reader.h"

namespace platform::json {

class Decoder;

// A document to read records from, and whether they may keep views of it.
// Only the two named constructors make one, so every read says which it is:
// no plain view or flag can stand for a document that lasts.
class Document {
 public:
  // Bytes that may go away once the read returns: a record copies what it
  // keeps.
  static Document Transient(std::string_view bytes) {
    return Document(bytes, Lifetime::kTransient);
  }
  // Bytes that outlive every record read from them: a record may keep views
  // of them instead of copies.
  static Document Lasting(std::string_view bytes) {
    return Document(bytes, Lifetime::kLasting);
  }

  std::string_view bytes() const { return bytes_; }
  // Whether a record may keep views of bytes().
  bool MayBeBorrowed() const { return lifetime_ == Lifetime::kLasting; }

 private:
  enum class Lifetime { kTransient, kLasting };
  Document(std::string_view bytes, Lifetime lifetime)
      : bytes_(bytes), lifetime_(lifetime) {}

  std::string_view bytes_;
  Lifetime lifetime_;
};

struct Field {
  std::string_view key;
  Error (*decode)(Decoder& decoder, void* record);
};

struct RecordType {
  std::string_view name;  // shown in type-mismatch messages
  std::span<const Field> fields;
};

class Decoder {
 public:
  // Byte strings in canonical Base64 keep views of a lasting document
  // instead of copies. DecodedBase64 leaves the bytes it decodes in
  // *decoded, or in a buffer of the decoder's own when none is given; the
  // buffer starts empty, so a document without such a member leaves nothing
  // of an earlier one there.
  explicit Decoder(Document document, std::string* decoded = nullptr)
      : reader_(document.bytes()),
        document_(document),
        decoded_(decoded != nullptr ? decoded : &ownDecoded_) {
    decoded_->clear();
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  Reader& reader() { return reader_; }

  // "json: cannot unmarshal <got> into field <record>.<key> of type <want>".
  Error Mismatch(Kind got, std::string_view wantedType) const;

  Error Text(std::string& out);
  Error Bool(bool& out);
  Error Bytes(std::optional<std::string>& out);  // Base64 text
  // Base64 text like Bytes, kept as text when it is canonical. Text that
  // may be kept is only checked, never decoded.
  Error Base64(Base64Bytes& out);
  // The same, but the text is decoded whatever form out keeps, in the one
  // pass that also finds whether it is canonical; the bytes are left in the
  // decoder's decoded buffer (emptied by null). So after a whole read that
  // buffer holds the bytes of the last member read this way, which is the
  // one that stands: a record should read one member so.
  Error DecodedBase64(Base64Bytes& out);
  Error TextList(std::vector<std::string>& out);
  Error Raw(std::string& out);  // the value's exact text
  Error Record(void* record, const RecordType& type);

  template <class T>
  Error OptionalRecord(std::optional<T>& out, const RecordType& type);
  template <class T>
  Error RecordList(std::vector<T>& out, const RecordType& type);
  // Hands the value's exact text to out.UnmarshalJSON, null included.
  template <class T>
  Error Unmarshaler(T& out);

 private:
  // Null is consumed and reported as true.
  Result<bool> TakeNull(Kind kind);
  // The text of a byte string, or nullopt for null (consumed); inDocument
  // says whether it is the document's own bytes (no escape in it).
  Result<std::optional<std::string_view>> ByteStringText(
      bool* inDocument = nullptr);

  Reader reader_;
  Document document_;
  std::string ownDecoded_;
  std::string* decoded_;     // the caller's buffer or ownDecoded_
  std::string_view record_;  // the record being read, for messages
  std::string_view field_;   // the key being read, for messages
};

// Reads one whole document into *record; a literal null leaves it unchanged.
// A syntax error anywhere in the document wins over a decoding failure.
// decoded, when given, is the buffer DecodedBase64 fields leave their bytes
// in (Decoder); its capacity is reused.
Error DecodeDocument(Document document, void* record, const RecordType& type,
                     std::string* decoded = nullptr);

template <class T>
Result<T> Decode(Document document, const RecordType& type,
                 std::string* decoded = nullptr) {
  T record{};
  if (Error err = DecodeDocument(document, &record, type, decoded)) {
    return platform::errors::Fail(err);
  }
  return record;
}

// Field readers for the tables: {"Email", TextField<&Account::Email>}.
namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Class = C;
};
template <auto M>
auto& Member(void* record) {
  using Class = typename MemberOf<decltype(M)>::Class;
  return static_cast<Class*>(record)->*M;
}
}  // namespace detail

template <auto M>
Error TextField(Decoder& d, void* r) {
  return d.Text(detail::Member<M>(r));
}
template <auto M>
Error BoolField(Decoder& d, void* r) {
  return d.Bool(detail::Member<M>(r));
}
template <auto M>
Error BytesField(Decoder& d, void* r) {
  return d.Bytes(detail::Member<M>(r));
}
template <auto M>
Error Base64Field(Decoder& d, void* r) {
  return d.Base64(detail::Member<M>(r));
}
template <auto M>
Error DecodedBase64Field(Decoder& d, void* r) {
  return d.DecodedBase64(detail::Member<M>(r));
}
template <auto M>
Error TextListField(Decoder& d, void* r) {
  return d.TextList(detail::Member<M>(r));
}
template <auto M>
Error RawField(Decoder& d, void* r) {
  return d.Raw(detail::Member<M>(r));
}
template <auto M, const RecordType& Type>
Error RecordField(Decoder& d, void* r) {
  return d.Record(&detail::Member<M>(r), Type);
}
template <auto M, const RecordType& Type>
Error OptionalRecordField(Decoder& d, void* r) {
  return d.OptionalRecord(detail::Member<M>(r), Type);
}
template <auto M, const RecordType& Type>
Error RecordListField(Decoder& d, void* r) {
  return d.RecordList(detail::Member<M>(r), Type);
}
template <auto M>
Error UnmarshalerField(Decoder& d, void* r) {
  return d.Unmarshaler(detail::Member<M>(r));
}

template <class T>
Error Decoder::OptionalRecord(std::optional<T>& out, const RecordType& type) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  auto isNull = TakeNull(*kind);
  if (!isNull) return isNull.error();
  if (*isNull) {
    out.reset();
    return {};
  }
  if (*kind != Kind::kObject) return Mismatch(*kind, type.name);
  if (!out) out.emplace();
  return Record(&*out, type);
}

template <class T>
Error Decoder::RecordList(std::vector<T>& out, const RecordType& type) {
  auto kind = reader_.Peek();
  if (!kind) return kind.error();
  auto isNull = TakeNull(*kind);
  if (!isNull) return isNull.error();
  out.clear();
  if (*isNull) return {};
  if (*kind != Kind::kArray) {
    return Mismatch(*kind, "[]" + std::string(type.name));
  }
  if (Error err = reader_.BeginArray()) return err;
  while (true) {
    auto more = reader_.NextElement();
    if (!more) return more.error();
    if (!*more) return {};
    if (Error err = Record(&out.emplace_back(), type)) return err;
  }
}

template <class T>
Error Decoder::Unmarshaler(T& out) {
  auto raw = reader_.Skip();
  if (!raw) return raw.error();
  return out.UnmarshalJSON(*raw);
}

}  // namespace platform::json
