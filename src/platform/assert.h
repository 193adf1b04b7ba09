#pragma once
// Programmer mistakes: a call the code must never make (a cycle of parents, a layer that is not
// in the table, a value read from a failed result). Bad data never reaches an assertion: the
// readers refuse it first with an Error (see result.h).
//
// BM_ASSERT(cond, msg) is checked where NDEBUG is not defined (Debug builds, which include the
// sanitizer build) and wherever BOTMARCH_ASSERTIONS is (the sanitizer and fuzzing builds): when `cond` is false it
// prints "file:line: assertion failed: cond: msg" to standard error and aborts. Otherwise it
// compiles to nothing and `cond` is not evaluated.

#if !defined(NDEBUG) || defined(BOTMARCH_ASSERTIONS)
#define BM_ASSERTIONS_CHECKED 1
#else
#define BM_ASSERTIONS_CHECKED 0
#endif

namespace bm {

/// Whether BM_ASSERT checks in this build (for tests of the assertions themselves).
inline constexpr bool kAssertionsChecked = BM_ASSERTIONS_CHECKED != 0;

[[noreturn]] void assertionFailed(const char* file, int line, const char* condition, const char* message);

}  // namespace bm

#if BM_ASSERTIONS_CHECKED
#define BM_ASSERT(cond, msg) ((cond) ? (void)0 : ::bm::assertionFailed(__FILE__, __LINE__, #cond, msg))
#else
#define BM_ASSERT(cond, msg) ((void)0)
#endif
