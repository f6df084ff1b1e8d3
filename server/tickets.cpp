/*
 * Writes and checks tickets, and supplies the seeds, nonces and UTC texts that go with them.
 * TicketKey::Sign joins the fields with dots and appends the Mac of that text; Open computes the
 * Mac again and compares it before it reads a field. SeedOfDay uses the same key on a text that
 * starts with words, so it can never be the text of a ticket, which starts with the format number.
 */
#include "server/tickets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view kFormat = "1";
// Written in place of an empty day. It cannot be mistaken for a day, since IsDayText takes only
// texts of ten characters.
constexpr std::string_view kFreshDay = "fresh";
constexpr std::size_t kMacTextLength = 43;  // 32 bytes in base64url

constexpr std::string_view kBase64UrlLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Hex16(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[std::size_t(i)] = kDigits[value & 15];
    value >>= 4;
  }
  return text;
}

template <typename Number>
bool ParseDecimal(std::string_view text, Number& value) {
  // Leading zeros are refused, so "007" fails while "0" passes. Nineteen digits are as many as the
  // largest int64_t has; a value too big for Number still fails in from_chars.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseHex16(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  for (char c : text) {
    // from_chars would take capitals too; only the small letters that Hex16 writes are let
    // through.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    // After the last dot, dot is npos and the count is larger than what is left, so substr stops
    // at the end. Empty parts are kept: "a..b" gives three. The parts are views into text, which
    // must outlive them.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

void RandomBytes(std::span<uint8_t> bytes) {
  // Throwing keeps FreshNonce from going on with its zeroed buffer.
  if (RAND_bytes(bytes.data(), int(bytes.size())) != 1) {
    throw std::runtime_error("the system's random source gave nothing");
  }
}

}  // namespace

std::string Base64Url(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += kBase64UrlLetters[(group >> shift) & 63];
  }
  // One byte left over makes two letters and two bytes make three, the spare low bits being zero.
  // So 32 bytes give ten full groups, 40 letters, and 3 more: 43.
  if (i + 1 == bytes.size()) {
    const uint32_t group = uint32_t(bytes[i]) << 16;
    text += kBase64UrlLetters[(group >> 18) & 63];
    text += kBase64UrlLetters[(group >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
    text += kBase64UrlLetters[(group >> 18) & 63];
    text += kBase64UrlLetters[(group >> 12) & 63];
    text += kBase64UrlLetters[(group >> 6) & 63];
  }
  return text;
}

std::array<uint8_t, 32> TicketKey::Mac(std::string_view text) const {
  std::array<uint8_t, 32> mac{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key_.data(), int(key_.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac.data(),
            &length) ||
      length != mac.size()) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return mac;
}

// The order here must match the part numbers Open reads. Nothing is checked: a seed of
// kSeedsPerDay or more, or a day that IsDayText refuses, gives a ticket that Open turns down.
std::string TicketKey::Sign(const TicketFields& fields) const {
  std::string text;
  text.append(kFormat).append(".");
  text.append(std::to_string(fields.seed)).append(".");
  text.append(Hex16(fields.dataFileHash)).append(".");
  text.append(std::to_string(fields.issuedMs)).append(".");
  text.append(fields.day.empty() ? std::string(kFreshDay) : fields.day).append(".");
  text.append(Hex16(fields.nonce));
  const std::array<uint8_t, 32> mac = Mac(text);
  return text + "." + Base64Url(mac);
}

std::optional<TicketFields> TicketKey::Open(std::string_view ticket) const {
  if (ticket.size() > 200) return std::nullopt;
  const std::vector<std::string_view> parts = SplitDots(ticket);
  if (parts.size() != 7 || parts[0] != kFormat || parts[6].size() != kMacTextLength) {
    return std::nullopt;
  }
  // Cuts off the 43 characters of the signature and the dot before it, leaving just the text that
  // Sign passed to Mac. The length check on the last part makes this cut exact.
  const std::string_view signedText = ticket.substr(0, ticket.size() - kMacTextLength - 1);
  const std::string expected = Base64Url(Mac(signedText));
  // Both sides hold 43 characters here. Comparing the text, not decoded bytes, also refuses
  // another last letter that differs only in the spare bits.
  if (CRYPTO_memcmp(expected.data(), parts[6].data(), kMacTextLength) != 0) return std::nullopt;
  // Signed by this key: the fields are the key's own, and still read with care.
  TicketFields fields;
  if (!ParseDecimal(parts[1], fields.seed) || fields.seed >= kSeedsPerDay ||
      !ParseHex16(parts[2], fields.dataFileHash) || !ParseDecimal(parts[3], fields.issuedMs) ||
      !ParseHex16(parts[5], fields.nonce)) {
    return std::nullopt;
  }
  if (parts[4] != kFreshDay) {
    if (!IsDayText(parts[4])) return std::nullopt;
    fields.day = std::string(parts[4]);
  }
  return fields;
}

uint32_t TicketKey::SeedOfDay(std::string_view day) const {
  const std::array<uint8_t, 32> mac = Mac("seed of the day " + std::string(day));
  uint64_t value = 0;
  // Takes the first eight bytes, highest first, so every machine gets the same number; the
  // remainder lies between 0 and 8,639,999.
  for (int i = 0; i < 8; ++i) value = value << 8 | mac[std::size_t(i)];
  return uint32_t(value % kSeedsPerDay);
}

uint32_t FreshSeed() { return uint32_t(FreshNonce() % kSeedsPerDay); }

uint64_t FreshNonce() {
  std::array<uint8_t, 8> bytes{};
  RandomBytes(bytes);
  uint64_t value = 0;
  for (uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

int64_t UnixNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string UtcDay(int64_t unixMs) {
  const std::time_t seconds = std::time_t(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

bool IsDayText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int year = 0, month = 0, day = 0;
  // The digits are checked first, so the from_chars calls below cannot fail; the month is checked
  // before it indexes kDays.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data(), text.data() + 4, year);
  std::from_chars(text.data() + 5, text.data() + 7, month);
  std::from_chars(text.data() + 8, text.data() + 10, day);
  if (year < 1970 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2028-02-29 is a day, and so is 2000-02-29, but 2100-02-29 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string UtcTimeText(int64_t unixMs) {
  const std::time_t seconds = std::time_t(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  const int milliseconds = int(unixMs % 1000);
  // strftime has no milliseconds, so they are written where its text ends, padded to three digits:
  // 5 gives ".005Z".
  std::snprintf(text + length, sizeof text - length, ".%03dZ", milliseconds);
  return text;
}
