// The stop gestures on X11, over a connection of their own (XCB, whose errors are values: no
// process-wide error handler to share with the input synthesizer). Ctrl+Shift+X is grabbed and
// taken; Escape is grabbed synchronously and each press replayed at once to whichever program has
// the focus, so it keeps working there, while the grab's thread times how long it stays down.

#include "platform/stop_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace velmorin::platform {
namespace {

constexpr std::uint32_t kSymbolNumLock = 0xff7f;
// While Escape is down its state is looked at this often.
constexpr std::chrono::milliseconds kHoldPoll{40};

// Steady clock, so setting the system's time cannot lengthen or shorten a hold.
std::chrono::milliseconds monotonic_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// XCB hands out replies, errors and events as malloc'ed blocks that the receiver must release with
// free, not delete.
template <typename T>
struct Freed {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freed<T>>;

// A key and mask pair the server has granted; the ungrab must name the same pair.
struct Grab {
    std::uint8_t key;
    std::uint16_t mask;
};

// Owns the connection from construction on. start() is called once; when it fails halfway, the
// destructor finds no thread to join and gives back just the grabs made so far.
class X11StopKeyGrab final : public StopKeyGrab {
public:
    X11StopKeyGrab(xcb_connection_t* connection, xcb_window_t root, std::function<void(StopGesture)> stopped)
        : connection_(connection), root_(root), stopped_(std::move(stopped)) {}

    // Must not run inside the stopped callback: that runs on the thread joined here, which would
    // wait for itself. The join comes first because watch() uses the connection until it returns.
    ~X11StopKeyGrab() override {
        if (thread_.joinable()) {
            // Makes the pipe readable, which ends a poll that may have no timeout.
            const char byte = 0;
            (void)!::write(wake_write_.get(), &byte, 1);
            thread_.join();
        }
        // These requests are only buffered. The focus query after them needs a reply, so it sends
        // them and returns once the server has handled them in order.
        for (const Grab& grab : grabs_) xcb_ungrab_key(connection_, grab.key, root_, grab.mask);
        // The keys are given back before the caller goes on.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
    }

    Result<void> start() {
        auto map = keyboard_map();
        if (!map) return make_error("the keyboard map could not be read");
        const auto [caps_lock, num_lock] = lock_masks(*map);
        escape_ = escape_keys(map->rows);
        // A grab matches its modifiers exactly: Ctrl+Shift is mask 5, but 7 with Caps Lock on, so
        // each combination needs a grab of its own.
        for (std::uint8_t key : chord_keys(map->rows))
            for (std::uint16_t mask : grab_masks(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, caps_lock, num_lock))
                VELMORIN_TRY_VOID(grab(key, mask, XCB_GRAB_MODE_ASYNC));
        // In synchronous mode the server freezes the keyboard at the press until handle() allows
        // events again.
        for (std::uint8_t key : escape_)
            for (std::uint16_t mask : grab_masks(0, caps_lock, num_lock)) VELMORIN_TRY_VOID(grab(key, mask, XCB_GRAB_MODE_SYNC));
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return make_error("no pipe for the stop keys' thread");
        wake_read_ = UniqueFd(pipe_fds[0]);
        wake_write_ = UniqueFd(pipe_fds[1]);
        // Started last: escape_ and grabs_ are filled before the thread exists and it only reads
        // escape_, so neither needs a lock.
        thread_ = std::thread([this] { watch(); });
        return {};
    }

private:
    struct KeyboardMap {
        std::vector<KeyMapRow> rows;
        std::vector<std::vector<std::uint8_t>> modifiers;  // the keys of each of the eight modifiers
    };

    // Reads both tables from the server; empty when either reply is missing. Keycodes 8 to 255,
    // for example, ask for 248 rows.
    std::optional<KeyboardMap> keyboard_map() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const std::uint8_t min = setup->min_keycode, max = setup->max_keycode;
        Reply<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, min, std::uint8_t(max - min + 1)), nullptr));
        Reply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
        if (!keys || !modifiers) return std::nullopt;
        KeyboardMap map;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keys.get());
        const int per_key = keys->keysyms_per_keycode;
        // The counter is an int because a byte could never pass a maximum of 255, and the loop
        // would not end.
        for (int code = min; code <= max; ++code) {
            // The symbols lie in one flat array, per_key to a keycode: with 7 per key and a
            // minimum of 8, keycode 10 starts at index 14.
            const xcb_keysym_t* row = symbols + std::ptrdiff_t(code - min) * per_key;
            map.rows.push_back({std::uint8_t(code), std::vector<std::uint32_t>(row, row + per_key)});
        }
        const xcb_keycode_t* modifier_keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int per_modifier = modifiers->keycodes_per_modifier;
        for (int m = 0; m < 8; ++m)
            map.modifiers.emplace_back(modifier_keys + m * per_modifier, modifier_keys + (m + 1) * per_modifier);
        return map;
    }

    // Caps Lock is always the Lock modifier; Num Lock is whichever modifier its key is on.
    static std::pair<std::uint16_t, std::uint16_t> lock_masks(const KeyboardMap& map) {
        // Stays 0 when no key carries Num Lock or its key is on no modifier. Found at modifier
        // index 4, it becomes 1 << 4 = 16, the Mod2 mask.
        std::uint16_t num_lock = 0;
        for (const KeyMapRow& row : map.rows) {
            if (std::find(row.symbols.begin(), row.symbols.end(), kSymbolNumLock) == row.symbols.end()) continue;
            for (int m = 0; m < 8; ++m)
                if (std::find(map.modifiers[m].begin(), map.modifiers[m].end(), row.code) != map.modifiers[m].end())
                    num_lock = std::uint16_t(1u << m);
        }
        return {XCB_MOD_MASK_LOCK, num_lock};
    }

    // Waits for the server's verdict, so a refusal comes back here instead of reaching watch() as
    // an event. Only granted pairs are recorded for the destructor.
    Result<void> grab(std::uint8_t key, std::uint16_t mask, std::uint8_t keyboard_mode) {
        Reply<xcb_generic_error_t> error(xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 1, root_, mask, key, XCB_GRAB_MODE_ASYNC, keyboard_mode)));
        if (error) return make_error("another program holds the remote control stop keys");
        grabs_.push_back({key, mask});
        return {};
    }

    // The reply is a bit per keycode: keycode 9 is bit 1 of byte 1. Without a reply Escape counts
    // as up, so a lost connection is not taken for a hold.
    bool escape_down() {
        Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
        if (!keymap) return false;
        return std::any_of(escape_.begin(), escape_.end(),
                           [&](std::uint8_t key) { return keymap->keys[key / 8] & (1u << (key % 8)); });
    }

    // Takes ownership of the event. The 0x7f drops the bit that marks events sent by other
    // clients. As only the stop keys are grabbed, a press that is not Escape counts as the chord.
    void handle(xcb_generic_event_t* raw, EscapeHold& hold) {
        Reply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        if (std::find(escape_.begin(), escape_.end(), press->detail) != escape_.end()) {
            // Handed on at once: the focused program gets its Escape as if nothing had looked.
            xcb_allow_events(connection_, XCB_ALLOW_REPLAY_KEYBOARD, press->time);
            // Without the flush the replay could sit in the buffer while the thread sleeps in
            // poll, with the keyboard still frozen.
            xcb_flush(connection_);
            hold.pressed(monotonic_now());
        } else {
            stopped_(StopGesture::Chord);
        }
    }

    // The thread's loop: handle what has arrived, look at a running hold, then sleep until an
    // event, the next look or the wake byte. It ends on the wake byte, a lost connection or a
    // failed poll. The hold is local and stopped_ is called from this thread.
    void watch() {
        EscapeHold hold;
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) handle(raw, hold);
            if (xcb_connection_has_error(connection_)) return;
            // The keys are queried, at the cost of a round trip, only while the hold has a
            // deadline. Once it is reported, the hold is told Escape is up, whatever the key's
            // real state.
            if (hold.deadline() && hold.seen(escape_down(), monotonic_now())) {
                hold.seen(false, monotonic_now());
                stopped_(StopGesture::EscapeHeld);
            }
            // The look at the keys may have read events along with its reply: they wait in the
            // queue, where polling the connection would not see them.
            if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(connection_)) {
                handle(queued, hold);
                continue;
            }
            // No hold means no timeout. Otherwise it sleeps for the time left, within 0 to 40 ms:
            // 600 left gives 40, 25 left gives 25, and a deadline already past gives 0.
            int timeout = -1;
            if (auto deadline = hold.deadline())
                timeout = int(std::clamp<std::int64_t>((*deadline - monotonic_now()).count(), 0, kHoldPoll.count()));
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
            // An interrupted poll is no failure: revents are still 0, so the loop goes round
            // again.
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::function<void(StopGesture)> stopped_;
    std::vector<Grab> grabs_;
    std::vector<std::uint8_t> escape_;
    UniqueFd wake_read_, wake_write_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<StopKeyGrab>> grab_stop_keys(std::function<void(StopGesture)> stopped) {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    // xcb_connect returns an object even when it fails, so the error is read from it and it still
    // has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return make_error("no display to take the stop keys on");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the display's default screen, whose root window the keys are grabbed on.
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    auto grab = std::make_unique<X11StopKeyGrab>(connection, screens.data->root, std::move(stopped));
    // The grab owns the connection by now, so a failed start closes it on return.
    VELMORIN_TRY_VOID(grab->start());
    return std::unique_ptr<StopKeyGrab>(std::move(grab));
}

}  // namespace velmorin::platform
