#include "shell/app_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/shell.h"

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
