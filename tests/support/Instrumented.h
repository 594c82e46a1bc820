#pragma once
// Whether this build runs under AddressSanitizer, which pads every block, holds freed ones back and
// makes the code several times slower: a bound on resident size or on the time a step takes,
// measured there, says little about the code under test.

namespace orvane::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool instrumentedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool instrumentedBuild = true;
#else
inline constexpr bool instrumentedBuild = false;
#endif
#else
inline constexpr bool instrumentedBuild = false;
#endif

} // namespace orvane::testing
