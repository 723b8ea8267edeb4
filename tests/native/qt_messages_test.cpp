// Qt's messages while the application is built reach stderr with their secrets redacted.
#include <gtest/gtest.h>

#include "shell/qt_messages.h"

namespace velmorin {
namespace {

TEST(BuildMessages, SecretsAreRedactedAndDebugAndInfoAreLeftOut) {
    const struct {
        QtMsgType type;
        const char* message;
        std::optional<std::string> line;
    } cases[] = {
        {QtWarningMsg, "Could not load velmorin://localhost/index.html#token=abc.def",
         "Could not load velmorin://localhost/index.html#token=[redacted]"},
        {QtCriticalMsg, "request failed: Authorization: Bearer s3cr3t", "request failed: Authorization: Bearer [redacted]"},
        {QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)", "QXcbConnection: XCB error: 3 (BadWindow)"},
        {QtFatalMsg, "could not connect to display https://x.test/?access_token=t1",
         "error while building Velmorin Native: could not connect to display https://x.test/?access_token=[redacted]"},
        {QtDebugMsg, "https://x.test/#token=abc", std::nullopt},
        {QtInfoMsg, "anything", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(build_message_line(c.type, QString::fromUtf8(c.message)), c.line) << c.message;
}

TEST(BuildMessages, TheNotesThatThereIsNoGlAreLeftOutOnlyWhenGlIsLeftOutOnPurpose) {
    const char* notes[] = {"QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled",
                           "No suitable graphics backend found\n"};
    for (const char* note : notes) {
        const QString message = QString::fromUtf8(note);
        EXPECT_EQ(build_message_line(QtWarningMsg, message, true), std::nullopt) << note;
        EXPECT_EQ(build_message_line(QtWarningMsg, message, false), std::string(note)) << note;
    }
    EXPECT_EQ(build_message_line(QtWarningMsg, QStringLiteral("QXcbConnection: XCB error: 3 (BadWindow)"), true),
              std::string("QXcbConnection: XCB error: 3 (BadWindow)"));
    EXPECT_EQ(build_message_line(QtFatalMsg, QStringLiteral("No suitable graphics backend found"), true),
              std::string("error while building Velmorin Native: No suitable graphics backend found"));
}

}  // namespace
}  // namespace velmorin
