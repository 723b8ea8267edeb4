#pragma once
// The name of an account's lock file, made from its user name.

#include <string>
#include <string_view>

namespace velmorin {

// The folder of the lock files inside the application-data folder, and their suffix.
inline constexpr std::string_view kLockFolderName = "session-locks";
inline constexpr std::string_view kLockFileSuffix = ".lock";
// The answer for a user name whose lock name is empty.
inline constexpr std::string_view kInvalidUsernameText = "Invalid username";

// The full Unicode lower-case mapping of UTF-8 text, independent of the user's locale: the
// mappings to more than one character and the final-sigma rule included. Ill-formed UTF-8
// sequences become U+FFFD.
std::string full_lowercase(std::string_view utf8);

// The user name lower-cased in full, then stripped of every character other than the ASCII
// letters and digits, "-" and "_". Empty when nothing is left.
std::string lock_name(std::string_view username);

}  // namespace velmorin
