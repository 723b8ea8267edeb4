#pragma once
// Errors are values at every boundary: a Result carries either the value or an Error, whose text
// is what the page is answered with and whose kind lets a caller branch without reading the text.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velmorin {

// What went wrong, for callers that act on it; most errors are only reported and stay Other.
enum class ErrorKind {
    Other,
    Exists,       // an entry of that name is already there
    Denied,       // no permission, or a read-only file system
    Unreachable,  // the service that should answer could not be reached at all
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Other;
};

inline Error make_error(std::string message, ErrorKind kind = ErrorKind::Other) {
    return Error{std::move(message), kind};
}

// The same failure in other words: a caller that words an error for its own reader keeps the
// kind that callers further up branch on.
inline Error reworded(const Error& error, std::string message) { return Error{std::move(message), error.kind}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).message; }
    ErrorKind error_kind() const { return std::get<1>(state_).kind; }
    const Error& failure() const& { return std::get<1>(state_); }
    Error&& failure() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_->message; }
    ErrorKind error_kind() const { return error_->kind; }
    const Error& failure() const& { return *error_; }
    Error&& failure() && { return std::move(*error_); }

private:
    std::optional<Error> error_;
};

}  // namespace velmorin

// Early return of a failed Result from a function that returns a Result (of any value type), its
// Error passed on whole. VELMORIN_TRY declares `decl` (or assigns to a variable named there) from
// the value of a successful `expr`; it expands to statements of the enclosing block, so it is no
// body of an unbraced `if`.
//     VELMORIN_TRY(auto entry, open_keychain_entry(username));
//     VELMORIN_TRY_VOID(platform::create_dir_all(folder));
#define VELMORIN_TRY_CONCAT_(a, b) a##b
#define VELMORIN_TRY_NAME_(line) VELMORIN_TRY_CONCAT_(velmorin_try_, line)
#define VELMORIN_TRY(decl, expr)                                                                 \
    auto VELMORIN_TRY_NAME_(__LINE__) = (expr);                                                  \
    if (!VELMORIN_TRY_NAME_(__LINE__)) return std::move(VELMORIN_TRY_NAME_(__LINE__)).failure(); \
    decl = std::move(VELMORIN_TRY_NAME_(__LINE__)).value()
#define VELMORIN_TRY_VOID(expr)                                                                     \
    do {                                                                                            \
        if (auto velmorin_try_ = (expr); !velmorin_try_) return std::move(velmorin_try_).failure(); \
    } while (false)
