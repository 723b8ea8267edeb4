// Watches the next top-level window that maps on the X display until its pixels settle, for the
// open-window benchmark, which drives it over standard input and output, one line each way:
//
//   window_watch [--still S] [--min-colours N] [--timeout S] [--dump DIR]
//
//   in  `arm`           watch the next window that maps from now on
//   in  `content <ms>`  the page of that window had its content at this wall-clock time
//   out `ready`         once listening to the display (sent first)
//   out `map <ms>`      the window mapped
//   out `first <ms>`    its first frame with at least N distinct colours (default 64)
//   out `settled <ms> <changes> <after_content> <colours>`
//                       the last change of its pixels before they held still for --still seconds
//                       (default 1), once the content was reported; the distinct frames since the
//                       map, those after the content, and the distinct colours of the still frame
//   out `timeout`       nothing settled within --timeout seconds (default 30) of `arm`
//
// Times are wall-clock milliseconds since the epoch, as a page's performance.timeOrigin + now().
// --dump writes each distinct frame as DIR/<watch>-<ms since arm>.ppm.
// Run it on an X server without a window manager: then each window is a direct child of the root
// window, and SubstructureNotify on the root sees its MapNotify.

#include <X11/Xlib.h>

#include "x11_frames.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double still_s = 1;
    int min_colours = 64;
    double timeout_s = 30;
    std::string dump_dir;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "window_watch: %s\nusage: window_watch [--still S] [--min-colours N] [--timeout S] [--dump DIR]\n", why);
    std::exit(1);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--still") options.still_s = std::atof(value);
        else if (arg == "--min-colours") options.min_colours = std::atoi(value);
        else if (arg == "--timeout") options.timeout_s = std::atof(value);
        else if (arg == "--dump") options.dump_dir = value;
        else usage(("unknown option " + arg).c_str());
    }
    return options;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Wall-clock milliseconds of a steady-clock moment, through one pairing of the two clocks.
struct Epoch {
    Clock::time_point steady = Clock::now();
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
    double ms(Clock::time_point at) const {
        return std::chrono::duration<double, std::milli>((wall + std::chrono::duration_cast<std::chrono::system_clock::duration>(at - steady)).time_since_epoch()).count();
    }
};

void say(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

// One watch, from `arm` to `settled`.
struct Watch {
    int number = 0;
    Clock::time_point armed_at;
    Window window = 0;
    std::optional<Clock::time_point> first_at;
    std::optional<double> content_ms;
    bench::SettleTracker tracker{std::chrono::milliseconds(1000)};
    int changes_after_content = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) usage("cannot open the X display (is DISPLAY set?)");
    XSetErrorHandler(ignore_x_errors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const Epoch epoch;
    const auto still = std::chrono::milliseconds(long(options.still_s * 1000));
    char number[32];
    say("ready");

    std::optional<Watch> watch;
    int watches = 0;
    std::string input;
    for (;;) {
        // Commands from the benchmark, without blocking while a window is being followed.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        poll(fds, 2, watch && watch->window ? 8 : 50);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) break;
            input.append(buffer, size_t(got));
        }
        for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
            std::istringstream line(input.substr(0, end));
            input.erase(0, end + 1);
            std::string command;
            line >> command;
            if (command == "arm") {
                watch.emplace();
                watch->number = ++watches;
                watch->armed_at = Clock::now();
                watch->tracker = bench::SettleTracker(still);
            } else if (command == "content" && watch) {
                double at = 0;
                line >> at;
                watch->content_ms = at;
            }
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && watch && !watch->window && !event.xmap.override_redirect) {
                watch->window = event.xmap.window;
                std::snprintf(number, sizeof number, "%.1f", epoch.ms(Clock::now()));
                say(std::string("map ") + number);
            }
        }
        if (!watch) continue;
        const auto now = Clock::now();
        if (now - watch->armed_at > std::chrono::duration<double>(options.timeout_s)) {
            say("timeout");
            watch.reset();
            continue;
        }
        if (!watch->window) continue;

        bench::Frame frame = bench::grab(display, watch->window);
        const bool painted = !frame.empty() && bench::colours(frame, options.min_colours) >= options.min_colours;
        if (watch->tracker.see(std::move(frame), now)) {
            if (watch->content_ms && epoch.ms(now) > *watch->content_ms) ++watch->changes_after_content;
            if (!options.dump_dir.empty() && !watch->tracker.frame().empty()) {
                char name[96];
                std::snprintf(name, sizeof name, "/%02d-%06.0f.ppm", watch->number,
                              std::chrono::duration<double, std::milli>(now - watch->armed_at).count());
                bench::write_ppm(options.dump_dir + name, watch->tracker.frame());
            }
        }
        if (painted && !watch->first_at) {
            watch->first_at = now;
            std::snprintf(number, sizeof number, "%.1f", epoch.ms(now));
            say(std::string("first ") + number);
        }
        if (watch->content_ms && watch->first_at && watch->tracker.settled(now) && epoch.ms(now) - *watch->content_ms >= options.still_s * 1000) {
            std::ostringstream line;
            line.setf(std::ios::fixed);
            line.precision(1);
            line << "settled " << epoch.ms(watch->tracker.changed_at()) << ' ' << watch->tracker.changes() << ' '
                 << watch->changes_after_content << ' ' << bench::colours(watch->tracker.frame(), 4096);
            say(line.str());
            watch.reset();
        }
    }
    XCloseDisplay(display);
    return 0;
}
