/*
 * Decides which Qt messages reach stderr and in what form. During the build, the handlers get a
 * redacted line from build_message_line, print it, and abort on a fatal message. After that,
 * leave_out_gl_notes puts a filter in front of the handler then installed. Both routes recognise
 * the missing-GL notes by the same text test.
 */
#include "shell/qt_messages.h"

#include <cstdio>
#include <cstdlib>

#include "core/redact.h"

namespace velmorin {

namespace {

bool notes_missing_gl(const QString& message) {
    return message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")) ||
           message.trimmed() == QLatin1String("No suitable graphics backend found");
}

// Only warnings qualify, so a fatal message with the same wording is still printed and still ends
// the process.
bool expected_without_gl(QtMsgType type, const QString& message) { return type == QtWarningMsg && notes_missing_gl(message); }

QtMessageHandler outer_handler = nullptr;

void drop_gl_notes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (expected_without_gl(type, message)) return;
    if (outer_handler) outer_handler(type, context, message);
}

void write_line(QtMsgType type, const QString& message, bool gl_left_out) {
    if (auto line = build_message_line(type, message, gl_left_out)) std::fprintf(stderr, "%s\n", line->c_str());
    if (type == QtFatalMsg) {
        // abort does not promise to flush open streams, so the line is pushed out first.
        std::fflush(stderr);
        std::abort();
    }
}

}  // namespace

std::optional<std::string> build_message_line(QtMsgType type, const QString& message, bool gl_left_out) {
    if (type == QtDebugMsg || type == QtInfoMsg) return std::nullopt;
    if (gl_left_out && expected_without_gl(type, message)) return std::nullopt;
    const std::string text = redact_secrets(message.toStdString());
    if (type == QtFatalMsg) return "error while building Velmorin Native: " + text;
    return text;
}

void build_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    write_line(type, message, false);
}

void build_message_handler_without_gl(QtMsgType type, const QMessageLogContext&, const QString& message) {
    write_line(type, message, true);
}

// Qt returns the handler being replaced, so the one that should receive the messages must be
// installed beforehand. Call this once: a second call would make drop_gl_notes its own outer
// handler, and it would call itself without end.
void leave_out_gl_notes() { outer_handler = qInstallMessageHandler(drop_gl_notes); }

}  // namespace velmorin
