#pragma once
// What kind of build the tests and the programs they start come from (one build makes
// both), where that changes what a test can provoke or how long it may take.

namespace build_kind {

#if defined(__SANITIZE_ADDRESS__)
#define TERMDEMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERMDEMO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TERMDEMO_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#ifdef __OPTIMIZE__
inline constexpr bool kOptimised = true;
#else
inline constexpr bool kOptimised = false;
#endif

}  // namespace build_kind
