// Input synthesis on X11 through the XTEST extension. A server that offers XTEST lets this
// process synthesise input; one without it does not.

// Our headers first: the X headers define macros (None, Bool, Status) that must not reach them.
#include "platform/input_synthesizer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velmorin::platform {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A wheel step is a click of button 4 or 5; a delta far beyond any real wheel would otherwise
// hold the caller for as long as billions of clicks take.
constexpr std::int32_t kMaxWheelClicks = 1000;

bool has_xtest(Display* display) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
}

// While alive, X errors on this display are recorded instead of ending the process through
// Xlib's default handler; errors on other connections go to the handler that was there before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        previous_ = XSetErrorHandler(&ErrorTrap::handle);
        current_ = this;
    }
    ~ErrorTrap() {
        current_ = nullptr;
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request sent; true when one of them failed.
    bool failed_since_last_check() {
        XSync(display_, False);
        return std::exchange(failed_, false);
    }

private:
    static int handle(Display* display, XErrorEvent* event) {
        if (current_ && display == current_->display_) {
            current_->failed_ = true;
            return 0;
        }
        return current_ && current_->previous_ ? current_->previous_(display, event) : 0;
    }

    static inline ErrorTrap* current_ = nullptr;
    Display* display_;
    XErrorHandler previous_ = nullptr;
    bool failed_ = false;
};

// The protocol carries coordinates as 16-bit values; beyond that range the server's own
// clamping to the screen edge is what a caller means, not a wrapped-around position.
int to_protocol_coordinate(std::int32_t value) {
    return std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
}

KeySym keysym_for(const InputKey& key) {
    if (const auto* named = std::get_if<NamedKey>(&key)) {
        switch (*named) {
        case NamedKey::Space: return XK_space;
        case NamedKey::Tab: return XK_Tab;
        case NamedKey::Option: return XK_Alt_L;
        case NamedKey::End: return XK_End;
        case NamedKey::Command: return XK_Super_L;
        case NamedKey::Home: return XK_Home;
        case NamedKey::Return: return XK_Return;
        case NamedKey::Shift: return XK_Shift_L;
        case NamedKey::Escape: return XK_Escape;
        case NamedKey::ForwardDelete: return XK_Delete;
        case NamedKey::PageUp: return XK_Page_Up;
        case NamedKey::Control: return XK_Control_L;
        case NamedKey::UpArrow: return XK_Up;
        case NamedKey::CapsLock: return XK_Caps_Lock;
        case NamedKey::PageDown: return XK_Page_Down;
        case NamedKey::Backspace: return XK_BackSpace;
        case NamedKey::DownArrow: return XK_Down;
        case NamedKey::LeftArrow: return XK_Left;
        case NamedKey::RightArrow: return XK_Right;
        }
    }
    const char32_t c = std::get<char32_t>(key);
    // Latin-1 characters are their own keysyms; every other character has its Unicode keysym.
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return KeySym(c);
    return KeySym(0x01000000 | c);
}

// Keys bound to characters that no key of the layout types. A binding outlives the call that
// made it, because a client may read the keyboard map only when it handles the key event; it is
// given back once remote input has been quiet for kSpareKeysIdle, and at exit.
class SpareKeys {
public:
    static SpareKeys& instance() {
        static SpareKeys* keys = new SpareKeys;  // never destroyed: its thread may still wait
        return *keys;
    }

    // A synthesizer is in use: nothing is given back meanwhile.
    void acquire() {
        std::lock_guard lock(mutex_);
        ++users_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        --users_;
        deadline_ = std::chrono::steady_clock::now() + kSpareKeysIdle;
        changed_.notify_all();
    }

    void bound(KeyCode code, KeySym keysym) {
        std::lock_guard lock(mutex_);
        bound_[code] = keysym;
        if (!thread_started_) {
            thread_started_ = true;
            std::thread([this] { give_back_when_idle(); }).detach();
        }
    }

    // Gives every binding back, on a connection of its own; a key that someone else has bound
    // since is left as it is.
    void give_back() {
        std::lock_guard lock(mutex_);
        give_back_locked();
    }

private:
    void give_back_locked() {
        if (bound_.empty()) return;
        DisplayPtr display(XOpenDisplay(nullptr));
        if (display) {
            // Errors are recorded rather than fatal; the trap is global, so only with no synthesizer.
            std::unique_ptr<ErrorTrap> trap;
            if (users_ == 0) trap = std::make_unique<ErrorTrap>(display.get());
            for (const auto& [code, keysym] : bound_) {
                int per_code = 0;
                KeySym* current = XGetKeyboardMapping(display.get(), code, 1, &per_code);
                if (current && per_code > 0 && current[0] == keysym) {
                    std::vector<KeySym> none(std::size_t(per_code), NoSymbol);
                    XChangeKeyboardMapping(display.get(), code, per_code, none.data(), 1);
                }
                if (current) XFree(current);
            }
            XSync(display.get(), False);
            trap.reset();
        }
        bound_.clear();
    }

    void give_back_when_idle() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !bound_.empty() && users_ == 0; });
            const auto deadline = deadline_;
            changed_.wait_until(lock, deadline);
            if (users_ == 0 && deadline_ == deadline && std::chrono::steady_clock::now() >= deadline)
                give_back_locked();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<KeyCode, KeySym> bound_;
    int users_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool thread_started_ = false;
};

struct KeyPosition {
    KeyCode code;
    bool shifted;  // the keysym is on the key's Shift level
};

class XTestSynthesizer final : public InputSynthesizer {
public:
    explicit XTestSynthesizer(DisplayPtr display) : display_(std::move(display)), trap_(display_.get()) {}

    Result<void> move_to(std::int32_t x, std::int32_t y) override {
        const bool sent = XTestFakeMotionEvent(display(), -1, to_protocol_coordinate(x), to_protocol_coordinate(y),
                                               CurrentTime);
        return outcome(sent, InputError::Move);
    }

    Result<void> button(MouseButton button, bool press) override {
        const unsigned number = button == MouseButton::Left ? 1 : button == MouseButton::Middle ? 2 : 3;
        return outcome(XTestFakeButtonEvent(display(), number, press, CurrentTime), InputError::Button);
    }

    Result<void> scroll(std::int32_t lines) override {
        const unsigned number = lines > 0 ? 5 : 4;  // 5 scrolls down
        const std::int64_t clicks = std::min<std::int64_t>(std::abs(std::int64_t(lines)), kMaxWheelClicks);
        bool sent = true;
        for (std::int64_t i = 0; i < clicks && sent; ++i)
            sent = XTestFakeButtonEvent(display(), number, True, CurrentTime) &&
                   XTestFakeButtonEvent(display(), number, False, CurrentTime);
        return outcome(sent, InputError::Scroll);
    }

    Result<void> key(const InputKey& key, bool press) override {
        const InputError error = press ? InputError::KeyDown : InputError::KeyUp;
        const KeySym keysym = keysym_for(key);
        std::optional<KeyPosition> position = find_key(keysym);
        if (!position) position = bind_spare_key(keysym);
        if (!position) return make_error(input_error_text(error));
        // A character on the Shift level is typed with Shift held for the press alone.
        const KeyCode shift = position->shifted && press ? XKeysymToKeycode(display(), XK_Shift_L) : 0;
        bool sent = true;
        if (shift) sent = XTestFakeKeyEvent(display(), shift, True, CurrentTime);
        sent = sent && XTestFakeKeyEvent(display(), position->code, press, CurrentTime);
        if (shift) sent = XTestFakeKeyEvent(display(), shift, False, CurrentTime) && sent;
        return outcome(sent, error);
    }

private:
    Display* display() const { return display_.get(); }

    Result<void> outcome(bool sent, InputError error) {
        if (trap_.failed_since_last_check() || !sent) return make_error(input_error_text(error));
        return {};
    }

    // The key that types `keysym` in the current keyboard group, unshifted if it can be.
    std::optional<KeyPosition> find_key(KeySym keysym) {
        XkbStateRec state{};
        const unsigned group = XkbGetState(display(), XkbUseCoreKbd, &state) == Success ? state.group : 0;
        int min = 0, max = 0;
        XDisplayKeycodes(display(), &min, &max);
        for (unsigned level : {0u, 1u})
            for (int code = min; code <= max; ++code)
                if (XkbKeycodeToKeysym(display(), KeyCode(code), group, level) == keysym)
                    return KeyPosition{KeyCode(code), level == 1};
        return std::nullopt;
    }

    // A character that no key types gets a key with no symbols of its own. The binding stays
    // while remote input goes on, so a later release (or the same character again) finds the key
    // as it is; SpareKeys gives it back.
    std::optional<KeyPosition> bind_spare_key(KeySym keysym) {
        int min = 0, max = 0;
        XDisplayKeycodes(display(), &min, &max);
        int per_code = 0;
        KeySym* map = XGetKeyboardMapping(display(), KeyCode(min), max - min + 1, &per_code);
        if (!map) return std::nullopt;
        std::optional<KeyCode> spare;
        for (int code = max; code >= min && !spare; --code) {
            const KeySym* syms = map + std::ptrdiff_t(code - min) * per_code;
            if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; })) spare = KeyCode(code);
        }
        XFree(map);
        if (!spare || per_code < 2) return std::nullopt;
        std::vector<KeySym> binding(std::size_t(per_code), NoSymbol);
        binding[0] = binding[1] = keysym;
        XChangeKeyboardMapping(display(), *spare, per_code, binding.data(), 1);
        if (trap_.failed_since_last_check()) return std::nullopt;
        SpareKeys::instance().bound(*spare, keysym);
        return KeyPosition{*spare, false};
    }

    // In use from before the error trap is set until after it is gone: the spare keys are given
    // back only while no synthesizer is.
    struct InUse {
        InUse() { SpareKeys::instance().acquire(); }
        ~InUse() { SpareKeys::instance().release(); }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;
    } in_use_;
    DisplayPtr display_;
    ErrorTrap trap_;
};

}  // namespace

Result<std::unique_ptr<InputSynthesizer>> open_input_synthesizer() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return make_error(input_error_text(InputError::NoEventSource));
    if (!has_xtest(display.get())) return make_error(input_error_text(InputError::NotTrusted));
    return std::unique_ptr<InputSynthesizer>(std::make_unique<XTestSynthesizer>(std::move(display)));
}

void give_back_spare_keys() { SpareKeys::instance().give_back(); }

bool input_synthesis_trusted() {
    DisplayPtr display(XOpenDisplay(nullptr));
    return display && has_xtest(display.get());
}

}  // namespace velmorin::platform
