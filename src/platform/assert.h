#pragma once
// Programmer mistakes: a call the code must never make (a cycle of parents, a layer that is not
// in the table, a value read from a failed result). Bad data never reaches an assertion: the
// readers refuse it first with an Error (see result.h).
//
// BM_ASSERT(cond, msg) is checked where NDEBUG is not defined (Debug builds, which include the
// sanitizer build): when `cond` is false it prints "file:line: assertion failed: cond: msg" to
// standard error and aborts. With NDEBUG it compiles to nothing and `cond` is not evaluated.

namespace bm {

[[noreturn]] void assertionFailed(const char* file, int line, const char* condition, const char* message);

}  // namespace bm

#ifdef NDEBUG
#define BM_ASSERT(cond, msg) ((void)0)
#else
#define BM_ASSERT(cond, msg) ((cond) ? (void)0 : ::bm::assertionFailed(__FILE__, __LINE__, #cond, msg))
#endif
