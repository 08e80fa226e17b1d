// Whether this test program was built with a sanitizer. Their runtimes need
// descriptors of their own (the undefined-behaviour checker reads memory it
// is unsure of through a pipe), so a test that leaves the process no
// descriptor at all skips in such a build; the main suite runs it.
#pragma once

namespace provendex::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace provendex::testing

#define SKIP_WHERE_SANITIZERS_NEED_DESCRIPTORS()                                                      \
  if (::provendex::testing::kSanitizerBuild)                                                          \
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to check memory, and this " \
                  "test leaves none"
