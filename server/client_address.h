#pragma once
// Who sent a request, for the limit of replays per address. Behind a load balancer every request
// comes from the balancer, so the address is taken from the X-Forwarded-For header, but only the
// part that trusted proxies wrote: read from its right end, each hop a trusted proxy added is
// passed over, and the first address that no trusted proxy is at is the client's. Anything left
// of it was written by the client and proves nothing. Without trusted proxies the header is
// never read.
//
// An IPv6 client counts by its /64 network: one household or one server is given a /64, and
// could otherwise send from as many addresses as it likes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TrustedProxies {
 public:
  // "127.0.0.1", "10.0.0.0/8", "::1", "fd00::/8"; false when it is none of these.
  bool Add(std::string_view network);
  bool Trusts(std::string_view address) const;
  bool Empty() const { return networks_.empty(); }

 private:
  struct Network {
    std::array<uint8_t, 16> bytes{};
    int prefixBits = 0;
  };
  std::vector<Network> networks_;
};

// The client's address: the peer's, or the one the trusted proxies in front of it name.
std::string ClientAddress(std::string_view peer, std::string_view forwardedFor,
                          const TrustedProxies& proxies);

// What the limit counts by: an IPv4 address as it is, an IPv6 one as its /64
// ("2001:db8:1:2::/64"), an IPv4 address mapped into IPv6 as the IPv4 address.
std::string RateBucket(std::string_view address);
