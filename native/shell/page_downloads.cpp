#include "shell/page_downloads.h"

#include <QObject>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <cstdint>
#include <cstdio>

#include <unistd.h>

#include "commands/save_image.h"
#include "core/image_names.h"
#include "platform/downloads.h"
#include "platform/files.h"
#include "shell/webview_window.h"

namespace velmorin {
namespace {

void refuse(QWebEngineDownloadRequest* request, const char* why) {
    std::fprintf(stderr, "download refused: %s\n", why);
    request->cancel();
}

void on_download(QWebEngineDownloadRequest* request) {
    const auto* page = qobject_cast<ShellPage*>(request->page());
    // The video site's page, or a page saved whole, is nothing the user asked the app to store.
    if (!page || !page->is_app_page()) return refuse(request, "not from an app page");
    if (request->isSavePageDownload()) return refuse(request, "a whole page");
    const auto folder = downloads_or_home();
    if (!folder) return refuse(request, "no folder to store it in");
    if (auto made = platform::create_dir_all(*folder); !made) return refuse(request, "its folder could not be made");
    const std::string name = download_file_name(request->suggestedFileName().toStdString());
    // The name is taken by creating the file here, so the engine, which writes over what is at its
    // path, only ever writes over this empty file, never one made under that name meanwhile.
    auto fresh = create_free_file(*folder, name);
    if (!fresh) return refuse(request, "its file could not be made");
    const std::string path = fresh.value().path;
    fresh.value().fd.reset();
    request->setDownloadDirectory(QString::fromStdString(*folder));
    request->setDownloadFileName(QString::fromStdString(numbered_name(name, fresh.value().n)));
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, [request, path] {
        if (!request->isFinished()) return;
        if (request->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            if (auto canonical = platform::canonical_path(path)) platform::reveal_in_file_manager(*canonical);
        } else {
            // A download that fails or is cancelled leaves nothing under its name.
            std::fprintf(stderr, "download failed: %s\n", qPrintable(request->interruptReasonString()));
            ::unlink(path.c_str());
        }
    });
    request->accept();
}

}  // namespace

void handle_page_downloads(QWebEngineProfile& profile) {
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile, on_download);
}

}  // namespace velmorin
