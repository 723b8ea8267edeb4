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

}  // namespace
}  // namespace velmorin
