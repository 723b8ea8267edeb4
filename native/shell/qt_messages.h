#pragma once
// Qt's own messages while the application is built, as the shell writes them to stderr: with
// their secrets redacted, like the pages' console messages, since a warning can quote a URL.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

namespace velmorin {

// The line for a message of `type`: none for debug and info messages; a fatal one is the build's
// error. With `gl_left_out` (no graphics device, so GL is never loaded), none either for Qt's and
// the web engine's notes that there is no GL, which are then expected.
std::optional<std::string> build_message_line(QtMsgType type, const QString& message, bool gl_left_out = false);

// Writes the line to stderr; a fatal message then ends the process.
void build_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
void build_message_handler_without_gl(QtMsgType type, const QMessageLogContext& context, const QString& message);

// For the rest of the run, Qt's messages pass to the handler installed now, but for those notes
// that there is no GL; the web engine writes its own when it starts its first page.
void leave_out_gl_notes();

}  // namespace velmorin
