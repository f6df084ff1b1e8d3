// Tickets: what one key signed, only that key opens, field for field; anything altered, made up
// or signed by another table's key opens as nothing.

#include "server/tickets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::array<uint8_t, kTicketKeyBytes> KeyOf(uint8_t fill) {
  std::array<uint8_t, kTicketKeyBytes> key{};
  key.fill(fill);
  // Keys made from different fills share this first byte and differ in all the others, so telling
  // them apart takes more than a look at the start of the key.
  key[0] = 0x5a;
  return key;
}

TicketFields Fields() {
  TicketFields fields;
  fields.seed = 4217;
  fields.dataFileHash = 0xaf7a657bba479b4eull;
  fields.issuedMs = 1'766'563'200'123;
  fields.day = "2026-12-24";
  fields.nonce = 0x3f9c0a1b2c3d4e5full;
  return fields;
}

TEST(Tickets, OpenGivesBackTheSignedFieldsOfTodaysAndFreshTickets) {
  const TicketKey key(KeyOf(1));
  // An empty day marks a fresh ticket. Its text carries the word "fresh" in the day's place, and
  // Open must turn that back into an empty day for the comparison below to hold.
  TicketFields fresh = Fields();
  fresh.day.clear();
  for (const TicketFields& fields : {Fields(), fresh}) {
    const std::string ticket = key.Sign(fields);
    // Everything before the last dot is the signed text: format, seed in decimal, data file hash
    // in hexadecimal, issue time in milliseconds, day and nonce. What follows the dot is the
    // signature, which is left out of this comparison.
    EXPECT_EQ(ticket.substr(0, ticket.rfind('.')),
              "1.4217.af7a657bba479b4e.1766563200123." +
                  (fields.day.empty() ? std::string("fresh") : fields.day) + ".3f9c0a1b2c3d4e5f");
    EXPECT_LE(ticket.size(), 150u);
    ASSERT_EQ(key.Open(ticket), fields) << ticket;
  }
}

TEST(Tickets, AnAlteredMadeUpOrForeignTicketOpensAsNothing) {
  const TicketKey key(KeyOf(1));
  const std::string ticket = key.Sign(Fields());
  const std::string mac = ticket.substr(ticket.rfind('.') + 1);
  struct Case {
    const char* what;
    std::string ticket;
  };
  std::string flippedMac = ticket;
  // An 'A' at the end becomes 'B' and any other character becomes 'A', so the text differs from
  // the signed one whatever the signature was.
  flippedMac.back() = flippedMac.back() == 'A' ? 'B' : 'A';
  std::string otherSeed = ticket;
  otherSeed.replace(2, 4, "4218");
  std::string earlier = ticket;
  // The new time is 100 s earlier and has the same 13 digits, so the ticket keeps its shape and
  // only the signature can give the change away.
  earlier.replace(earlier.find("1766563200123"), 13, "1766563100123");
  // The altered tickets keep the signature of the original text. The one with a field more also
  // ends in a genuine signature, but one made over other text.
  const std::vector<Case> cases = {
      {"signed by another key", TicketKey(KeyOf(2)).Sign(Fields())},
      {"the signature altered", flippedMac},
      {"the seed altered", otherSeed},
      {"the issue moved earlier", earlier},
      {"a field more", "1.4217.af7a657bba479b4e.1766563200123.fresh.3f9c0a1b2c3d4e5f.x." + mac},
      {"no signature", ticket.substr(0, ticket.rfind('.'))},
      {"another format", "2" + ticket.substr(1)},
      {"empty", ""},
      {"dots only", "......."},
  };
  for (const Case& c : cases) EXPECT_FALSE(key.Open(c.ticket)) << c.what << ": " << c.ticket;
}

TEST(Tickets, TodaysSeedIsTheKeysOwnForTheDay) {
  const TicketKey key(KeyOf(1));
  const TicketKey sameKey(KeyOf(1));
  EXPECT_EQ(key.SeedOfDay("2026-12-24"), sameKey.SeedOfDay("2026-12-24"))
      << "every instance with the key gives the day the same spiders";
  // Seeds come from a bounded range, so two days could share one in principle; with fixed keys and
  // days the outcome here is the same on every run.
  EXPECT_NE(key.SeedOfDay("2026-12-24"), key.SeedOfDay("2026-12-25"));
  EXPECT_NE(key.SeedOfDay("2026-12-24"), TicketKey(KeyOf(2)).SeedOfDay("2026-12-24"))
      << "nobody without the key knows tomorrow's seed";
  EXPECT_LT(key.SeedOfDay("2026-12-24"), kSeedsPerDay);
}

TEST(Tickets, DaysAndTimesInUtc) {
  EXPECT_EQ(UtcDay(1'766'563'200'123), "2025-12-24");
  // This is midnight UTC to the millisecond: the day begins here, and one millisecond less still
  // belongs to the day before. The first value lies 8 h and 123 ms later.
  EXPECT_EQ(UtcDay(1'766'534'400'000), "2025-12-24");
  EXPECT_EQ(UtcDay(1'766'534'399'999), "2025-12-23");
  EXPECT_EQ(UtcTimeText(1'766'563'200'123), "2025-12-24T08:00:00.123Z");
  struct Case {
    const char* text;
    bool day;
  };
  // The text must be a real calendar day in exactly the form YYYY-MM-DD: 29 February passes only
  // in the leap year, and a one-digit month or a trailing space fails. A day before 1970 is
  // refused as well.
  for (const Case& c : std::vector<Case>{{"2026-12-24", true},
                                         {"2024-02-29", true},
                                         {"2026-02-29", false},
                                         {"2026-13-01", false},
                                         {"2026-04-31", false},
                                         {"2026-1-01", false},
                                         {"2026-01-01 ", false},
                                         {"today", false},
                                         {"1969-12-31", false}}) {
    EXPECT_EQ(IsDayText(c.text), c.day) << c.text;
  }
}

TEST(Tickets, Base64UrlOfEveryRemainder) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, which covers both
  // characters that differ from plain Base64. One byte left over gives two characters and two give
  // three, with no "=" padding.
  const std::vector<uint8_t> bytes = {0xfb, 0xff, 0xbf, 0x00, 0x10};
  EXPECT_EQ(Base64Url(std::span(bytes).first(3)), "-_-_");
  EXPECT_EQ(Base64Url(std::span(bytes).first(4)), "-_-_AA");
  EXPECT_EQ(Base64Url(bytes), "-_-_ABA");
  EXPECT_EQ(Base64Url({}), "");
}

}  // namespace
