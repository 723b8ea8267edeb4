#pragma once
// Qt's own messages while the application is built, as the shell writes them to stderr: with
// their secrets redacted, like the pages' console messages, since a warning can quote a URL.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

namespace velmorin {

// The line for a message of `type`: none for debug and info messages; a fatal one is the build's
// error.
std::optional<std::string> build_message_line(QtMsgType type, const QString& message);

// Writes the line to stderr; a fatal message then ends the process.
void build_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

}  // namespace velmorin
