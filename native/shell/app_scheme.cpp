#include "shell/app_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/shell.h"
#include "shell/webview_window.h"

namespace velmorin {

void AppScheme::register_scheme() {
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so the pages get camera, microphone, screen capture and Web Crypto; CORS-enabled so
    // scripts and fonts load as they would from a server.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void AppScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // The app's documents go to the app's own pages and to the shell, never to a request that an
    // outside page or frame started (its navigations included): they would run as the app's origin.
    const QUrl initiator = job->initiator();
    if (!initiator.isEmpty() && !is_app_url(initiator)) return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    const EmbeddedDocument* document =
        url.host() == kAppHost ? find_document(documents_, url.path().toStdString()) : nullptr;
    if (!document || job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto content = decompress_document(*document);
    if (!content) return job->fail(QWebEngineUrlRequestJob::RequestFailed);
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(content.value()));
    job->reply(QByteArray(content_type_for(document->key).data(), qsizetype(content_type_for(document->key).size())),
               buffer);
}

}  // namespace velmorin
