// The result type's early return: a failure leaves the function with its whole Error (text and
// kind) whatever the value types, a success hands its value on, and the expression runs once. And
// the kinds of system errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/os_error.h"
#include "core/result.h"

namespace velmorin {
namespace {

// Counts the runs of the macro's argument and notes whether control got past the macro. Each
// counted call starts with a fresh Trace, so the expected count is exactly 1.
struct Trace {
    int evaluated = 0;
    bool went_on = false;
};

Result<int> number(Trace& trace, Result<int> answer) {
    ++trace.evaluated;
    return answer;
}

Result<std::string> doubled_text(Trace& trace, Result<int> answer) {
    // The failure has to cross from a Result of int to a Result of string, so only the Error can
    // be passed on, not the whole Result. On success n is the bare int: 21 gives "42".
    VELMORIN_TRY(const int n, number(trace, std::move(answer)));
    trace.went_on = true;
    return std::to_string(2 * n);
}

Result<void> checked(Trace& trace, Result<void> answer) {
    // The lambda is called in place, so its count rises while the macro evaluates its argument. A
    // macro that expanded the argument twice would leave evaluated at 2.
    VELMORIN_TRY_VOID([&] {
        ++trace.evaluated;
        return answer;
    }());
    trace.went_on = true;
    return {};
}

Result<std::unique_ptr<int>> boxed(int n) { return std::make_unique<int>(n); }

Result<int> unboxed(Result<std::unique_ptr<int>> box) {
    VELMORIN_TRY(auto owned, std::move(box));
    // A second early return in the same function must compile beside the first, and a void success
    // must fall through to the return below.
    VELMORIN_TRY_VOID(Result<void>());
    return *owned;
}

TEST(ResultTry, AFailureReturnsItsErrorWholeAndStopsThere) {
    const Error errors[] = {
        make_error("plain"),
        make_error("File exists (os error 17)", ErrorKind::Exists),
        make_error("The keychain could not be reached: no bus", ErrorKind::Unreachable),
    };
    for (const Error& error : errors) {
        Trace text_trace, void_trace;
        const auto text = doubled_text(text_trace, error);
        const auto done = checked(void_trace, error);
        ASSERT_FALSE(text);
        ASSERT_FALSE(done);
        // Both results are reduced to an Error and a Trace, so one body checks the value form and
        // the void form alike.
        for (const auto& [failed, trace] : {std::pair{text.failure(), text_trace}, std::pair{done.failure(), void_trace}}) {
            EXPECT_EQ(failed.message, error.message);
            EXPECT_EQ(failed.kind, error.kind);
            EXPECT_EQ(trace.evaluated, 1);
            EXPECT_FALSE(trace.went_on);
        }
    }
}

TEST(ResultTry, ASuccessHandsOnItsValue) {
    Trace trace;
    auto text = doubled_text(trace, 21);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value(), "42");
    EXPECT_EQ(trace.evaluated, 1);
    EXPECT_TRUE(trace.went_on);

    Trace void_trace;
    EXPECT_TRUE(checked(void_trace, Result<void>()));
    EXPECT_EQ(void_trace.evaluated, 1);
    EXPECT_TRUE(void_trace.went_on);

    // A value that can only be moved is moved out, not copied.
    auto n = unboxed(boxed(7));
    ASSERT_TRUE(n);
    EXPECT_EQ(n.value(), 7);
}

TEST(ErrorKind, IsOtherUnlessGiven) {
    EXPECT_EQ(make_error("x").kind, ErrorKind::Other);
    EXPECT_EQ(Error{"x"}.kind, ErrorKind::Other);
    EXPECT_EQ(Result<int>(make_error("x")).error_kind(), ErrorKind::Other);
    EXPECT_EQ(Result<void>(make_error("x", ErrorKind::Denied)).error_kind(), ErrorKind::Denied);
    EXPECT_EQ(Result<void>(make_error("x", ErrorKind::Denied)).error(), "x");
}

TEST(ErrorKind, RewordedKeepsTheKindWithTheNewText) {
    for (ErrorKind kind : {ErrorKind::Other, ErrorKind::Exists, ErrorKind::Denied, ErrorKind::Unreachable}) {
        // The old text must not show in the new one; only the kind survives, whichever of the four
        // listed here it is.
        const Error error = reworded(make_error("Permission denied (os error 13)", kind), "no application-data folder");
        EXPECT_EQ(error.kind, kind);
        EXPECT_EQ(error.message, "no application-data folder");
    }
}

TEST(OsError, KindFollowsTheCode) {
    // EACCES, EPERM and EROFS fold into the one kind Denied, while ENOENT and ENOSPC show codes
    // that stay Other.
    const std::pair<int, ErrorKind> cases[] = {
        {EEXIST, ErrorKind::Exists}, {EACCES, ErrorKind::Denied}, {EPERM, ErrorKind::Denied},
        {EROFS, ErrorKind::Denied},  {ENOENT, ErrorKind::Other},  {ENOSPC, ErrorKind::Other},
    };
    for (const auto& [code, kind] : cases) {
        const Error error = os_error(code);
        EXPECT_EQ(error.message, os_error_text(code)) << code;
        EXPECT_EQ(error.kind, kind) << code;
    }
}

}  // namespace
}  // namespace velmorin
