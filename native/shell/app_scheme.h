#pragma once
// Serves the embedded documents, decompressed, on the app's own scheme.

#include <QWebEngineUrlSchemeHandler>

#include "core/documents.h"

namespace velmorin {

class AppScheme : public QWebEngineUrlSchemeHandler {
public:
    explicit AppScheme(DocumentTable documents) : documents_(documents) {}

    // Declares the scheme to the web engine; must run before the application object exists.
    static void register_scheme();

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    DocumentTable documents_;
};

}  // namespace velmorin
