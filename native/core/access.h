#pragma once
// Which of the shell's built-in operations a window may call, decided by the calling window's label.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin {

// True when `pattern` matches the whole `label` (a window label or a URL); "*" matches any run
// of characters, also none. Byte for byte and case-sensitive.
bool label_matches(std::string_view pattern, std::string_view label);

class AccessTable {
public:
    // Grants each operation in `operations` to every label matching one of `patterns`.
    void grant(const std::vector<std::string>& patterns, const std::vector<std::string>& operations);

    // Whether the window labelled `caller_label` may call `operation`. An operation without a
    // grant, or a label that matches none of its patterns, is refused.
    bool allows(std::string_view caller_label, std::string_view operation) const;

    // Every operation granted to `caller_label`.
    std::set<std::string> operations_for(std::string_view caller_label) const;

    // Every operation that has at least one grant.
    std::set<std::string> operations() const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> patterns_by_operation_;
};

// Whether the page of the window labelled `caller`, once its label holds the grant for
// `operation`, may apply it to the window labelled `target`. A page acts freely on its own window;
// a toast on nothing else; only the main window's own page may change the main window, which
// the others may only query, show, unminimize and focus. Main and pop-outs act on the pop-outs
// and toasts.
bool may_act_on(std::string_view caller, std::string_view target, std::string_view operation);

// The shell's own event names ("window:..." and the events it emits itself), which no page may
// send.
bool is_shell_event(std::string_view name);

// The schemes the URL opener may open: mailto, tel, http and https.
bool url_opener_allows(std::string_view url);

// What a page asks the web engine to capture.
enum class CaptureKind { Microphone, Camera, MicrophoneAndCamera, Screen, ScreenWithAudio, Other };

// Whether the window labelled `label` may capture `kind` for the document of `origin`: only the
// app's own pages (`app_origin`, e.g. "velmorin://localhost") may capture the microphone, the
// camera and the screen, and never a toast; outside pages (the video watch window) may not.
bool may_capture(std::string_view label, std::string_view origin, std::string_view app_origin, CaptureKind kind);

}  // namespace velmorin
