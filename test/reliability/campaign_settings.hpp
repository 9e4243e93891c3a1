// How big the reliability tests are: small defaults for every build, larger
// numbers from the environment for the long campaigns
// (tools/reliability-campaign.sh).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mvz::reliability {

// The whole number in the environment variable `name`, or `fallback` when it
// is not set. A value that is not a number stops the test rather than being
// taken for the default.
inline std::uint64_t SettingOr(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const std::string_view value(text);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) {
    throw std::invalid_argument(std::string(name) + " is not a whole number: " + text);
  }
  return number;
}

}  // namespace mvz::reliability
