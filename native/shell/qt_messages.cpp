#include "shell/qt_messages.h"

#include <cstdio>
#include <cstdlib>

#include "core/redact.h"

namespace velmorin {

std::optional<std::string> build_message_line(QtMsgType type, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return std::nullopt;
    const std::string text = redact_secrets(message.toStdString());
    if (type == QtFatalMsg) return "error while building Velmorin Native: " + text;
    return text;
}

void build_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (auto line = build_message_line(type, message)) std::fprintf(stderr, "%s\n", line->c_str());
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::abort();
    }
}

}  // namespace velmorin
