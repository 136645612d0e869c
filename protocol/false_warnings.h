// GCC 12 at -O3 (a user's Release build) reports two kinds of problem inside
// libstdc++ that cannot happen, after inlining it into our code:
//  - -Wrestrict on the copy that prepends a text to a temporary std::string
//    ("x" + std::string(y)): it checks the copy for sizes past PTRDIFF_MAX
//    that no string has (GCC bug 105329);
//  - -Warray-bounds on the move that makes room when a range is inserted into
//    a std::vector, and, once that is silenced, -Wstringop-overread on the
//    same move (GCC bug 107852 and its relatives).
// A reader cannot tell these from real reports, so each is silenced exactly
// where it arises, between a BEGIN and its END, and nowhere else; every other
// warning stays. Clang reports neither, and knows neither pragma's purpose.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define HVX_FALSE_RESTRICT_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define HVX_FALSE_VECTOR_INSERT_BEGIN                                  \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"") \
        _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")
#define HVX_FALSE_WARNING_END _Pragma("GCC diagnostic pop")
#else
#define HVX_FALSE_RESTRICT_BEGIN
#define HVX_FALSE_VECTOR_INSERT_BEGIN
#define HVX_FALSE_WARNING_END
#endif
