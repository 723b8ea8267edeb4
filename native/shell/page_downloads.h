#pragma once
// Downloads the app's pages start themselves (a link with a download name, such as a generated
// file or a decrypted image): each goes to the user's Downloads folder under a safe name that
// replaces nothing, and the stored file is shown to the user. Outside pages download nothing.

class QWebEngineProfile;

namespace velmorin {

void handle_page_downloads(QWebEngineProfile& profile);

}  // namespace velmorin
