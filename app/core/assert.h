#pragma once
// ORV_ASSERT states an invariant the code relies on. It is checked in debug
// builds and in builds with test hooks (ORV_TEST_HOOKS, on in the test build):
// a false condition prints where it failed and stops the program. Elsewhere
// the condition is not evaluated.
#if !defined(NDEBUG) || defined(ORV_TEST_HOOKS)
#define ORV_ASSERT_ACTIVE 1
[[noreturn]] void OrvAssertFailed(const char* condition, const char* file, int line);
#define ORV_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : OrvAssertFailed(#condition, __FILE__, __LINE__))
#else
#define ORV_ASSERT_ACTIVE 0
[[noreturn]] void OrvAssertFailed(const char* condition, const char* file, int line);
#define ORV_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
