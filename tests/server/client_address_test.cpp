// The address a send counts against: the peer's, unless a trusted proxy stands in front, and
// then only what the trusted proxies wrote into X-Forwarded-For.

#include "server/client_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ClientAddress, OnlyTrustedProxiesAreBelieved) {
  // A single address, an IPv4 network and an IPv6 network, so the cases below meet all three forms
  // of entry.
  TrustedProxies proxies;
  ASSERT_TRUE(proxies.Add("127.0.0.1"));
  ASSERT_TRUE(proxies.Add("10.0.0.0/8"));
  ASSERT_TRUE(proxies.Add("fd00::/8"));
  struct Case {
    const char* what;
    const char* peer;
    const char* forwardedFor;
    const char* client;
  };
  const std::vector<Case> cases = {
      {"no proxy: the header is the client's own word", "203.0.113.9", "198.51.100.1",
       "203.0.113.9"},
      {"behind the balancer", "127.0.0.1", "198.51.100.1", "198.51.100.1"},
      {"a made-up hop left of the real one", "127.0.0.1", "1.2.3.4, 198.51.100.1", "198.51.100.1"},
      {"two trusted hops", "10.1.1.1", "198.51.100.1, 10.2.2.2", "198.51.100.1"},
      {"a trusted proxy with no header is itself the client", "10.1.1.1", "", "10.1.1.1"},
      {"garbage where an address should be", "127.0.0.1", "not-an-address", "127.0.0.1"},
      {"garbage left of the client", "127.0.0.1", "junk, 198.51.100.7", "198.51.100.7"},
      {"IPv6 through an IPv6 proxy", "fd12::1", "2001:db8::5", "2001:db8::5"},
      {"an IPv6 hop in brackets", "127.0.0.1", "[2001:db8::6]", "2001:db8::6"},
      {"every hop trusted: the leftmost", "127.0.0.1", "10.0.0.9, 10.0.0.8", "10.0.0.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, proxies), c.client) << c.what;
  }
}

TEST(ClientAddress, ProxyNetworksAreCheckedBitForBit) {
  TrustedProxies proxies;
  ASSERT_TRUE(proxies.Add("192.168.4.0/22"));
  EXPECT_TRUE(proxies.Trusts("192.168.7.255"));
  EXPECT_FALSE(proxies.Trusts("192.168.8.0"));
  EXPECT_FALSE(proxies.Trusts("192.168.3.255"));
  EXPECT_FALSE(proxies.Add("192.168.4.0/33"));
  EXPECT_FALSE(proxies.Add("fd00::/129"));
  EXPECT_FALSE(proxies.Add("localhost"));
  EXPECT_FALSE(proxies.Add("10.0.0.0/"));
}

TEST(ClientAddress, AnIpv6ClientCountsByItsNetwork) {
  // The first four groups are the 64 bits kept; the rest, which one client can change at will, is
  // dropped.
  EXPECT_EQ(RateBucket("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(RateBucket("2001:db8:1:2:bbbb::9"), "2001:db8:1:2::/64");
  EXPECT_EQ(RateBucket("198.51.100.1"), "198.51.100.1");
  // An IPv4 address in IPv6 form counts as the IPv4 one. Cut to its /64, every such address would
  // share a single bucket.
  EXPECT_EQ(RateBucket("::ffff:198.51.100.1"), "198.51.100.1");
}

}  // namespace
