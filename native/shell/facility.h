#pragma once

namespace velmorin {

// Shell facilities a program can register; each adds its page scripts to every app page.
enum class Facility {
    UrlOpener,     // open-URL operation and the link click handler
    NativeDialog,  // window.alert / window.confirm as native dialogs
};

}  // namespace velmorin
