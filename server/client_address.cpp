/*
 * Reduces address text to 16 bytes and compares those, so that different spellings of one address
 * are equal. Parse feeds the rest: Add stores a network in networks_, Trusts matches an address
 * against the stored ones bit by bit, ClientAddress asks Trusts about the peer and then the
 * forwarded hops, and RateBucket blanks half of an IPv6 address to make a key. Nothing here takes
 * a lock, so networks have to be added before several threads call Trusts.
 */
#include "server/client_address.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstring>

namespace {

// An address as 16 bytes, IPv4 mapped into IPv6.
std::optional<std::array<uint8_t, 16>> Parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || text.size() > 45) return std::nullopt;
  const std::string copy(text);
  std::array<uint8_t, 16> bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    bytes[10] = 0xff;
    bytes[11] = 0xff;
    std::memcpy(bytes.data() + 12, &v4, 4);
    return bytes;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
    std::memcpy(bytes.data(), &v6, 16);
    return bytes;
  }
  return std::nullopt;
}

bool IsMappedIpv4(const std::array<uint8_t, 16>& bytes) {
  for (int i = 0; i < 10; ++i) {
    if (bytes[std::size_t(i)] != 0) return false;
  }
  return bytes[10] == 0xff && bytes[11] == 0xff;
}

std::string Text(const std::array<uint8_t, 16>& bytes) {
  char text[INET6_ADDRSTRLEN];
  if (IsMappedIpv4(bytes)) {
    inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
  } else {
    inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
  }
  return text;
}

}  // namespace

bool TrustedProxies::Add(std::string_view network) {
  const std::size_t slash = network.find('/');
  const std::optional<std::array<uint8_t, 16>> bytes = Parse(network.substr(0, slash));
  if (!bytes) return false;
  int prefix = IsMappedIpv4(*bytes) ? 32 : 128;
  // from_chars overwrites `prefix`, so the limit is kept apart.
  const int most = prefix;
  if (slash != std::string_view::npos) {
    const std::string_view bits = network.substr(slash + 1);
    const auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
    if (error != std::errc() || end != bits.data() + bits.size() || prefix < 0 || prefix > most) {
      return false;
    }
  }
  Network added;
  added.bytes = *bytes;
  added.prefixBits = prefix + (IsMappedIpv4(*bytes) ? 96 : 0);
  networks_.push_back(added);
  return true;
}

bool TrustedProxies::Trusts(std::string_view address) const {
  const std::optional<std::array<uint8_t, 16>> bytes = Parse(address);
  if (!bytes) return false;
  for (const Network& network : networks_) {
    bool inside = true;
    for (int bit = 0; bit < network.prefixBits && inside; ++bit) {
      const int mask = 0x80 >> (bit % 8);
      inside =
          ((*bytes)[std::size_t(bit / 8)] & mask) == (network.bytes[std::size_t(bit / 8)] & mask);
    }
    if (inside) return true;
  }
  return false;
}

std::string ClientAddress(std::string_view peer, std::string_view forwardedFor,
                          const TrustedProxies& proxies) {
  std::string client(peer);
  if (!proxies.Trusts(peer)) return client;
  // Right to left: each hop was added by the one after it, the last by the peer.
  std::string_view rest = forwardedFor;
  while (!rest.empty()) {
    const std::size_t comma = rest.rfind(',');
    const std::string_view hop = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    const std::optional<std::array<uint8_t, 16>> bytes = Parse(hop);
    if (!bytes) break;  // not an address: what a proxy would never write
    client = Text(*bytes);
    if (!proxies.Trusts(client)) break;
  }
  return client;
}

std::string RateBucket(std::string_view address) {
  std::optional<std::array<uint8_t, 16>> bytes = Parse(address);
  // Text that is no address still gets a key, cut to 64 characters to bound its length.
  if (!bytes) return std::string(address.substr(0, 64));
  if (IsMappedIpv4(*bytes)) return Text(*bytes);
  for (std::size_t i = 8; i < 16; ++i) (*bytes)[i] = 0;
  return Text(*bytes) + "/64";
}
