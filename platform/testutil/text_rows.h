// The domains, mailboxes, IP addresses and URIs that the text rules accept
// or refuse, shared by their own tests and by those that wrap each text in
// a certificate.
#pragma once

#include <string>
#include <vector>

namespace platform::testutil {

// Builds tables of test cases, each pairing a text with the verdict a checker is expected to give.
// Every function returns a new vector by value and the tables share no mutable state, so callers
// may take them in any order and change their copy. A test walks the rows, hands the text to the
// rule it tests, and reads the verdict: a null pointer expects acceptance, anything else a
// refusal. The domain, mailbox and IP tables mark a refusal with one shared word, while the URI
// table names the exact reason, so its rows also pin down which check speaks first.
struct TextRow {
  // Points at a string literal, which lives as long as the program, so rows can be copied and
  // returned without anyone owning or freeing it. The names spell unusual bytes out in words or
  // hex, as in "a high byte, 80", so a message that prints the name stays readable where the text
  // would not. Many rows that expect more leniency than an RFC say so with "accepted though";
  // without such a note the expected result looks like a mistake. The names hold spaces and
  // punctuation, so GoogleTest would not take them as parameter names.
  const char* name;  // what the row shows
  // A std::string rather than a C string because some texts hold a NUL byte, and the length has to
  // survive it. The domain row "exa\0mple.com"s carries 12 bytes; read as a C string it would end
  // after "exa", a plain label that the rule accepts, and the expected refusal would no longer
  // fit. Code that passes the text on must therefore keep its size and not go through c_str()
  // alone.
  std::string text;
  // nullptr: accepted; else the exact UriFault reason (URI rows) or
  // "refused" (domain, mailbox and IP rows).
  const char* fault;
};

// An inline array, so every file that includes this header shares one object, and each row's fault
// points at it. The reasons in the URI rows are separate literals whose addresses mean nothing, so
// compare faults by content, not by pointer. Test for nullptr first: making a std::string or
// std::string_view from a null pointer is undefined behaviour, and accepted rows hold exactly
// that.
inline constexpr char kRefused[] = "refused";

// Accepted rows come first, then the refused ones. Together they describe a rule that splits the
// text at its dots and wants every label to be non-empty and made of bytes 21 to 7E. The edges are
// tested from both sides: '!' and '~' pass, while 20 and 7F are refused. The empty text is the
// exception, as it counts as no labels, whereas "." has two empty ones. No row expects a limit on
// length. The mailbox and URI rows lean on the same rule for their domains, so a change here
// usually needs matching changes there.
inline std::vector<TextRow> DomainRows() {
  using namespace std::string_literals;
  // The using-directive above makes the s suffix available, which the NUL row needs to keep the
  // bytes after the NUL. Take care with hex escapes when editing: \x swallows every hex digit that
  // follows, so "\xA9.example" works because '.' ends the escape, while a letter from a to f there
  // would become part of it. The row of all printable bytes jumps from '-' to '/', since a '.'
  // would cut it into two labels; as it stands it is a single label of 93 bytes.
  return {
      {"the empty text, a domain of no labels", "", nullptr},
      {"one label", "localhost", nullptr},
      {"labels of one byte", "a.b.c", nullptr},
      {"several labels", "www.example.com", nullptr},
      {"every byte from '!' to '~' but '.', accepted though RFC 1035 allows "
       "only letters, digits and hyphens",
       "!\"#$%&'()*+,-/0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
       "abcdefghijklmnopqrstuvwxyz{|}~",
       nullptr},
      {"hyphens at the ends of a label, accepted though RFC 1035 forbids "
       "them",
       "-a-.example", nullptr},
      {"a label of 64 bytes, accepted though RFC 1035 allows 63",
       std::string(64, 'a') + ".example", nullptr},
      {"a trailing dot", "example.com.", kRefused},
      {"a dot alone", ".", kRefused},
      {"a leading dot", ".example.com", kRefused},
      {"an empty label inside", "example..com", kRefused},
      {"a space, byte 20", "exa mple.com", kRefused},
      {"a delete byte, 7F", "example.com\x7F", kRefused},
      {"a tab", "exa\tmple.com", kRefused},
      {"a NUL byte", "exa\0mple.com"s, kRefused},
      {"a high byte, 80", "example.\x80", kRefused},
      {"high bytes of UTF-8", "caf\xC3\xA9.example", kRefused},
  };
}

inline std::vector<TextRow> MailboxRows() {
  using namespace std::string_literals;
  return {
      {"a plain local part", "user@example.com", nullptr},
      {"letters and digits", "AZaz09@example.com", nullptr},
      {"every atom special", "!#$%&'*+-/=?^_`{|}~@example.com", nullptr},
      {"dots between atoms", "first.middle.last@example.com", nullptr},
      {"an escaped space in an unquoted local part, accepted though RFC 5321 "
       "allows escapes only in quotes",
       "a\\ b@example.com", nullptr},
      {"an escaped @ in an unquoted local part, accepted though RFC 5321 "
       "allows escapes only in quotes",
       "a\\@b@example.com", nullptr},
      {"an escaped NUL byte in an unquoted local part, accepted though RFC "
       "5321 forbids it",
       "a\\\0b@example.com"s, nullptr},
      {"an escaped backslash in an unquoted local part, accepted though RFC "
       "5321 allows escapes only in quotes",
       "a\\\\b@example.com", nullptr},
      {"a local part of 65 bytes, accepted though RFC 5321 allows 64",
       std::string(65, 'a') + "@example.com", nullptr},
      {"a quoted local part with a space", "\"first last\"@example.com",
       nullptr},
      {"an empty quoted local part", "\"\"@example.com", nullptr},
      {"printable bytes at the edges of the quoted ranges, with @ and dots",
       "\" !#[]^~@..\"@example.com", nullptr},
      {"control bytes and 7F in a quoted local part, accepted though RFC "
       "5321 forbids them",
       "\"\x01\x08\x0B\x0C\x0E\x1F\x7F\"@example.com", nullptr},
      {"an escaped quote and backslash in a quoted local part",
       "\"\\\"\\\\\"@example.com", nullptr},
      {"escaped control bytes, tab and 7F in a quoted local part, accepted "
       "though RFC 5321 forbids them",
       "\"\\\x01\\\t\\\x0B\\\x0C\\\x0E\\\x1F\\\x7F\"@example.com", nullptr},
      {"an empty domain, accepted though RFC 5321 requires one", "user@",
       nullptr},
      {"a second @ in the domain, accepted though RFC 5321 forbids it",
       "a@b@example.com", nullptr},
      {"an underscore and '!' in the domain, accepted though RFC 1035 forbids "
       "them",
       "user@ex_am!ple.com", nullptr},
      {"the empty text", "", kRefused},
      {"no @", "user", kRefused},
      {"an empty local part", "@example.com", kRefused},
      {"a leading dot", ".user@example.com", kRefused},
      {"a trailing dot", "user.@example.com", kRefused},
      {"two dots in a row", "us..er@example.com", kRefused},
      {"an escaped dot leading the local part counts as a dot",
       "\\.user@example.com", kRefused},
      {"an escaped dot after a dot counts as a second dot",
       "us.\\.er@example.com", kRefused},
      {"an escaped dot ending the local part counts as a dot",
       "user\\.@example.com", kRefused},
      {"a parenthesis ends the run before @", "us(er)@example.com", kRefused},
      {"a space ends the run before @", "us er@example.com", kRefused},
      {"a quote after the start ends the run before @", "a\"b\"@example.com",
       kRefused},
      {"a high byte in an unquoted local part", "caf\xC3\xA9@example.com",
       kRefused},
      {"a backslash as the last byte", "user\\", kRefused},
      {"a domain with an empty label", "user@example..com", kRefused},
      {"a domain with a trailing dot", "user@example.com.", kRefused},
      {"a domain with a space", "user@exa mple.com", kRefused},
      {"an unclosed quoted local part", "\"user@example.com", kRefused},
      {"a backslash ending an unclosed quoted local part", "\"user\\",
       kRefused},
      {"a byte between the quoted local part and @", "\"user\"x@example.com",
       kRefused},
      {"a quoted local part and no @", "\"user\"", kRefused},
      {"a tab in a quoted local part", "\"a\tb\"@example.com", kRefused},
      {"a line feed in a quoted local part", "\"a\nb\"@example.com", kRefused},
      {"a carriage return in a quoted local part", "\"a\rb\"@example.com",
       kRefused},
      {"a NUL byte in a quoted local part", "\"a\0b\"@example.com"s, kRefused},
      {"a high byte in a quoted local part", "\"caf\xC3\xA9\"@example.com",
       kRefused},
      {"an escaped NUL byte in a quoted local part", "\"a\\\0b\"@example.com"s,
       kRefused},
      {"an escaped line feed in a quoted local part", "\"a\\\nb\"@example.com",
       kRefused},
      {"an escaped carriage return in a quoted local part",
       "\"a\\\rb\"@example.com", kRefused},
      {"an escaped high byte in a quoted local part",
       "\"a\\\x80z\"@example.com", kRefused},
  };
}

// No row holds a NUL byte, so this function needs no string literal suffix. The IPv6 rows turn on
// a count of eight groups, where a dotted quad at the end stands for two: six groups and a quad
// make 8 and pass, five make 7 and seven make 9, and both are refused. A "::" must stand for at
// least one group, so seven groups may sit beside it but not eight. Accepted rows come first, then
// the refused ones.
inline std::vector<TextRow> IpAddressTextRows() {
  return {
      {"IPv4", "192.0.2.1", nullptr},
      {"IPv4 of zeros", "0.0.0.0", nullptr},
      {"IPv4 at the top of the range", "255.255.255.255", nullptr},
      {"IPv4 numbers of one, two and three digits", "1.20.199.249", nullptr},
      {"IPv6 of eight groups", "2001:db8:0:0:0:0:0:1", nullptr},
      {"IPv6 groups of four hex digits in both cases",
       "ABCD:EF01:2345:6789:abcd:ef01:2345:6789", nullptr},
      {"IPv6 groups with leading zeros", "0001:0db8::0", nullptr},
      {"IPv6 of zeros", "::", nullptr},
      {"IPv6 loopback", "::1", nullptr},
      {"IPv6 ending in '::'", "1::", nullptr},
      {"'::' standing for one group at the end", "1:2:3:4:5:6:7::", nullptr},
      {"'::' standing for one group inside", "1:2:3::4:5:6:7", nullptr},
      {"IPv6 ending in a dotted quad", "::ffff:192.0.2.1", nullptr},
      {"'::' then a dotted quad", "::192.0.2.1", nullptr},
      {"six groups and a dotted quad", "1:2:3:4:5:6:192.0.2.1", nullptr},
      {"the empty text", "", kRefused},
      {"three numbers", "192.0.2", kRefused},
      {"five numbers", "192.0.2.1.5", kRefused},
      {"a number above 255", "192.0.2.256", kRefused},
      {"a four-digit number", "192.0.2.1000", kRefused},
      {"a leading zero", "192.0.2.01", kRefused},
      {"a zero written twice", "192.0.2.00", kRefused},
      {"an empty number", "192..2.1", kRefused},
      {"a trailing dot", "192.0.2.1.", kRefused},
      {"a sign", "+192.0.2.1", kRefused},
      {"a hex number in IPv4", "0x1.0.0.0", kRefused},
      {"IPv4 with a port", "192.0.2.1:80", kRefused},
      {"a leading space", " 192.0.2.1", kRefused},
      {"seven groups", "1:2:3:4:5:6:7", kRefused},
      {"nine groups", "1:2:3:4:5:6:7:8:9", kRefused},
      {"'::' with eight groups beside it", "1:2:3:4::5:6:7:8", kRefused},
      {"'::' twice", "1::2::3", kRefused},
      {"three colons", "1:::2", kRefused},
      {"a group of five hex digits", "12345::", kRefused},
      {"a byte that is no hex digit", "::g", kRefused},
      {"a lone leading colon", ":1:2:3:4:5:6:7:8", kRefused},
      {"a lone trailing colon", "1:2:3:4:5:6:7:8:", kRefused},
      {"a dotted quad before a group", "::192.0.2.1:1", kRefused},
      {"a dotted quad before '::'", "192.0.2.1::", kRefused},
      {"seven groups and a dotted quad", "1:2:3:4:5:6:7:192.0.2.1", kRefused},
      {"five groups and a dotted quad", "1:2:3:4:5:192.0.2.1", kRefused},
      {"a dotted quad with a leading zero", "::192.0.2.01", kRefused},
      {"brackets", "[::1]", kRefused},
      {"a zone", "fe80::1%eth0", kRefused},
  };
}

// Texts with bytes from 80 up carry "high byte" in their names.
inline std::vector<TextRow> UriRows() {
  using namespace std::string_literals;
  return {
      // No control bytes, anywhere.
      {"a space, byte 20, in an opaque part, accepted though RFC 3986 "
       "forbids it",
       "urn:a b", nullptr},
      {"a tilde, byte 7E, in the path", "http://h/~", nullptr},
      {"high byte 80 in an opaque part, accepted though RFC 3986 forbids it",
       "urn:\x80", nullptr},
      {"a NUL byte in the path", "http://h/\0"s, "control byte"},
      {"byte 1F in the path", "http://h/a\x1F", "control byte"},
      {"a delete byte, 7F, in the query", "http://h/?\x7F", "control byte"},
      {"a line feed in the fragment", "urn:a#\n", "control byte"},
      {"a tab in an opaque part", "urn:a\tb", "control byte"},

      // The fragment, from the first '#'.
      {"percent-escapes in the fragment", "http://h/#%2F%aF", nullptr},
      {"a second '#' in the fragment, accepted though RFC 3986 forbids it",
       "urn:a#b#c", nullptr},
      {"spaces and brackets in the fragment, accepted though RFC 3986 "
       "forbids them",
       "urn:a#[ ]{}", nullptr},
      {"a bad percent-escape in the fragment", "http://h/#%zz",
       "invalid percent-escape in fragment"},
      {"a '%' ending the fragment", "#%", "invalid percent-escape in fragment"},
      {"one hex digit after '%' in the fragment", "urn:a#%4",
       "invalid percent-escape in fragment"},
      {"a bad percent-escape in the fragment of an opaque URI", "urn:a#%g1",
       "invalid percent-escape in fragment"},
      {"a bad percent-escape between two '#' is in the fragment", "urn:a#%zz#b",
       "invalid percent-escape in fragment"},
      {"a '?' in the fragment starts no query", "http://h/#?%zz",
       "invalid percent-escape in fragment"},

      // The scheme, and the query that is never read.
      {"a scheme of letters, digits, '+', '-' and '.'", "a1+-.:b", nullptr},
      {"an upper-case scheme", "HTTP://example.com", nullptr},
      {"a scheme and nothing after it", "urn:", nullptr},
      {"a ':' as the first byte", ":x", "missing scheme"},
      {"a ':' alone", ":", "missing scheme"},
      {"a leading digit makes no scheme", "1a:b",
       "colon in first path segment"},
      {"an underscore makes no scheme", "a_b:c", "colon in first path segment"},
      {"a high byte makes no scheme", "\xC3\xA9:b",
       "colon in first path segment"},
      {"a bad percent-escape in the query", "http://h/?%zz", nullptr},
      {"a host-like query", "http://h?a..b", nullptr},
      {"a ':' only in the query of a text with no scheme", "a?b:c", nullptr},

      // The rest after a scheme, when it does not begin with '/', is opaque.
      {"a bad percent-escape in an opaque part, accepted though RFC 3986 "
       "forbids it",
       "urn:a%zz[]", nullptr},
      {"a mailbox as an opaque part", "mailto:user@example.com", nullptr},
      {"a ':' after a scheme and '/'", "urn:/b:c", nullptr},
      {"a ':' in a later segment with no scheme", "a/b:c", nullptr},
      {"a ':' in the first segment with no scheme", "_:/x",
       "colon in first path segment"},

      // The authority, after "//".
      {"an authority after a scheme", "http://example.com", nullptr},
      {"an authority with no scheme", "//example.com/p", nullptr},
      {"an authority with no scheme is checked", "//a..b/p",
       "host is not a domain"},
      {"a third '/' with no scheme starts no authority", "///a..b", nullptr},
      {"an empty authority after a scheme", "http:///a..b", nullptr},
      {"an empty host", "file:///etc/hosts", nullptr},
      {"a single '/' starts no authority", "http:/a..b", nullptr},
      {"the authority ends at the first '/'", "http://h/a..b", nullptr},
      {"a host that the first '/' ends", "http://a..b/c",
       "host is not a domain"},

      // User information, before the authority's last '@'.
      {"user information of every allowed byte",
       "http://aZ09-._:~!$&'()*+,;=%41@h/", nullptr},
      {"an '@' in user information, accepted though RFC 3986 forbids it",
       "http://a@b@h/", nullptr},
      {"empty user information", "http://@h/", nullptr},
      {"an escape of any byte in user information", "http://%00%7f@h/",
       nullptr},
      {"a space in user information", "http://a b@h/",
       "invalid user information"},
      {"a '[' in user information", "http://a[b@h/",
       "invalid user information"},
      {"a high byte in user information", "http://\xC3\xA9@h/",
       "invalid user information"},
      {"a bad percent-escape in user information", "http://a%zz@h/",
       "invalid percent-escape in user information"},
      {"a '%' ending the user information", "http://a%@h/",
       "invalid percent-escape in user information"},

      // A host in brackets.
      {"an IPv6 literal and a port", "http://[::1]:8080/", nullptr},
      {"an IPv6 literal", "http://[::1]/", nullptr},
      {"an empty port after brackets", "http://[::1]:/", nullptr},
      {"a name in brackets, accepted though RFC 3986 allows only IP literals "
       "there",
       "http://[example.com]/", nullptr},
      {"nothing in brackets, accepted though RFC 3986 forbids it", "http://[]/",
       nullptr},
      {"an escaped zone in an IPv6 literal", "http://[fe80::1%25eth0]/",
       nullptr},
      {"the last ']' closes the brackets, accepted though RFC 3986 forbids a "
       "']' inside",
       "http://[a]b]/", nullptr},
      {"no ']' after '['", "http://[::1/", "missing ']' in host"},
      {"a letter after ']'", "http://[::1]x/",
       "invalid character after ']' in host"},
      {"a letter in the port after brackets", "http://[::1]:8a/",
       "invalid port"},
      {"two colons after brackets", "http://[::1]::80/", "invalid port"},

      // A port without brackets, after the host's last ':'.
      {"a port", "http://h:80/", nullptr},
      {"an empty port", "http://h:/", nullptr},
      {"a port with a leading zero", "http://h:0443/", nullptr},
      {"a colon before the port, accepted though RFC 3986 allows one",
       "http://a:b:80/", nullptr},
      {"an IPv6 address without brackets, accepted though RFC 3986 requires "
       "them",
       "http://2001:db8::1/", nullptr},
      {"a ']' without '['", "http://a]:80/", nullptr},
      {"a letter in the port", "http://h:8a/", "invalid port"},
      {"a name after a colon", "http://a:b/", "invalid port"},
      {"a sign in the port", "http://h:-1/", "invalid port"},
      {"a digit of another script in the port, high bytes",
       "http://h:\xD9\xA3/", "invalid port"},

      // Percent-escapes in the host.
      {"an escaped '%' in the host", "http://%25/", nullptr},
      {"escaped '%' among labels", "http://a.%25.b/", nullptr},
      {"a bad percent-escape in the host", "http://%zz/",
       "invalid percent-escape in host"},
      {"one hex digit after '%' in the host", "http://h%4/",
       "invalid percent-escape in host"},
      {"a '%' ending the host", "http://h%/", "invalid percent-escape in host"},
      {"an escaped letter in the host", "http://%41/",
       "percent-escape of an ASCII byte in host"},
      {"an escaped 7F in the host", "http://%7f/",
       "percent-escape of an ASCII byte in host"},
      {"an escaped dot in the host", "http://a%2Eb/",
       "percent-escape of an ASCII byte in host"},
      {"an escaped 80 in the host passes as an escape, not as a domain",
       "http://%80/", "host is not a domain"},
      {"escaped UTF-8 in the host passes as escapes, not as a domain",
       "http://h%C3%A9/", "host is not a domain"},
      {"escaped UTF-8 in lower-case hex in the host", "http://h%c3%a9/",
       "host is not a domain"},

      // Other bytes of the host.
      {"every byte the host allows outside escapes, accepted though RFC 3986 "
       "forbids '<', '>', '\"', '[' and ']' in a name",
       "http://aZ09-._~!$&'()*+,;=<>\"[]:/", nullptr},
      {"a '{' in the host", "http://a{b/", "invalid character in host"},
      {"a '|' in the host", "http://a|b/", "invalid character in host"},
      {"a backslash in the host", "http://a\\b/", "invalid character in host"},
      {"a '^' in the host", "http://a^b/", "invalid character in host"},
      {"a '`' in the host", "http://a`b/", "invalid character in host"},
      {"a space in the host", "http://a b/", "invalid character in host"},
      {"a high byte in the host passes as a byte, not as a domain",
       "http://caf\xC3\xA9/", "host is not a domain"},

      // The path.
      {"any byte in the path, accepted though RFC 3986 forbids spaces, "
       "brackets and quotes there",
       "http://h/a b[]\"{}|\\^`<>", nullptr},
      {"high bytes in the path, accepted though RFC 3986 forbids them",
       "http://h/caf\xC3\xA9", nullptr},
      {"percent-escapes in the path", "http://h/%41%c3%A9", nullptr},
      {"a relative path", "a/b/c", nullptr},
      {"the empty text", "", nullptr},
      {"a bad percent-escape in the path", "http://h/%zz",
       "invalid percent-escape in path"},
      {"a '%' ending the path", "http://h/%", "invalid percent-escape in path"},
      {"one hex digit after '%' in the path", "http://h/%4",
       "invalid percent-escape in path"},
      {"a bad percent-escape in a relative path", "a%g0",
       "invalid percent-escape in path"},
      {"a bad percent-escape in a path after a scheme and '/'", "urn:/%zz",
       "invalid percent-escape in path"},
      {"a bad percent-escape before the fragment is the path's",
       "http://h/%zz#%41", "invalid percent-escape in path"},

      // The host, decoded with its port and brackets, must be a domain.
      {"a name", "http://example.com", nullptr},
      {"a trailing dot in the host, refused though RFC 3986 allows it",
       "http://example.com.", "host is not a domain"},
      {"a trailing dot before the port, which the domain check keeps",
       "http://example.com.:80/", nullptr},
      {"an empty label in the host", "http://a..b/", "host is not a domain"},
      {"a leading dot in the host", "http://.a/", "host is not a domain"},
      {"an empty label in brackets", "http://[a..b]/", "host is not a domain"},
      {"a dot before ']', which the domain check keeps", "http://[a.]/",
       nullptr},
      {"an IPv4 address as the host", "http://192.0.2.1/", nullptr},
      {"a path fault comes before the host's domain check", "http://a..b/%zz",
       "invalid percent-escape in path"},
  };
}

}  // namespace platform::testutil
