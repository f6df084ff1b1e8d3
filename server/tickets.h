#pragma once
// Tickets: what the world table gives a game before it is played, so that the run it sends back
// can be trusted to have been played from the seed the table chose. A ticket is readable text,
// its fields joined by dots, followed by the HMAC-SHA256 of those fields under the table's key in
// base64url:
//
//   1.4217.af7a657bba479b4e.1798106400123.2026-12-24.3f9c0a1b2c3d4e5f.<43 characters>
//   |  |    |                |             |          nonce: makes every ticket one of its own
//   |  |    |                |             the day of today's table, or "fresh"
//   |  |    |                issued: Unix time in milliseconds
//   |  |    the data file's hash
//   |  the seed: hundredths of a second after midnight, the time of day the game seeds from
//   the ticket's own format
//
// Every instance that holds the key checks a ticket made by any other; nothing of a ticket is
// stored until a run comes back with it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kTicketKeyBytes = 32;
// The seeds a game can start from: the hundredths of a second of one day.
inline constexpr uint32_t kSeedsPerDay = 8'640'000;

struct TicketFields {
  uint32_t seed = 0;
  uint64_t dataFileHash = 0;
  int64_t issuedMs = 0;  // Unix time
  std::string day;       // "2026-12-24": a ticket for that day's table; empty: a fresh seed
  uint64_t nonce = 0;
  bool operator==(const TicketFields&) const = default;
};

class TicketKey {
 public:
  explicit TicketKey(const std::array<uint8_t, kTicketKeyBytes>& key) : key_(key) {}

  // The ticket text; at most 150 characters, all of them letters, digits, '-', '_' and '.'.
  std::string Sign(const TicketFields& fields) const;
  // The fields of a ticket that this key signed; nothing when the text is no such ticket (another
  // key's, altered, or not a ticket at all). The signature is compared in constant time.
  std::optional<TicketFields> Open(std::string_view ticket) const;

  // Today's table has one seed a day for everybody, drawn from the key so that nobody can know
  // tomorrow's spiders before tomorrow; every instance with the key draws the same.
  uint32_t SeedOfDay(std::string_view day) const;

 private:
  std::array<uint8_t, 32> Mac(std::string_view text) const;
  std::array<uint8_t, kTicketKeyBytes> key_;
};

// A seed drawn from the system's random source, and a nonce.
uint32_t FreshSeed();
uint64_t FreshNonce();

// The Unix time now, in milliseconds.
int64_t UnixNowMs();
// "2026-12-24": the UTC day of a Unix time in milliseconds.
std::string UtcDay(int64_t unixMs);
// Whether the text is a day of that form that the calendar has.
bool IsDayText(std::string_view text);
// "2026-12-24T10:15:30.123Z".
std::string UtcTimeText(int64_t unixMs);

// base64url without padding.
std::string Base64Url(std::span<const uint8_t> bytes);
