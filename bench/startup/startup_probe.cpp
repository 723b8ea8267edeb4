// Starts a command, reports how long it took until its top-level window with a given title was
// mapped, until that window showed the page's pixels and until those pixels settled, then (after a
// settle time) the total PSS of its process tree, and finally kills the tree.
//
//   startup_probe --title NAME [--timeout S] [--settle S] [--still S] [--min-colours N] [--log FILE]
//                 [--dump DIR] [--env K=V]... -- COMMAND [ARG]...
//
// Prints `exec_epoch_ms <ms>`, `map_ms <ms>`, `start_ms <ms>`, `settled_ms <ms>`, `changes <n>` and
// `pss_kib <KiB>` on standard output. start_ms is the first frame of the mapped window holding at
// least N distinct colours (default 64): a window maps blank, in one colour, and the page's text
// alone brings dozens of anti-aliased shades. settled_ms is the last change of the window's pixels
// before they held still for --still seconds (default 1); changes counts the distinct frames from
// the first pixels to the settled one. exec_epoch_ms is the exec's wall-clock time, to line up
// other logs. --dump writes every distinct frame seen after the map as <ms>.ppm into DIR, to check
// what was counted. PSS is read --settle seconds after the first pixels (default 3), or once
// settled if that is later.
// Exit status: 0 measured, 2 the window never mapped, painted or settled within the timeout, 3 the
// command exited before that, 1 usage or setup.
// Run it on an X server without a window manager: then the window is a direct child of the root
// window, and SubstructureNotify on the root sees its MapNotify.

#include <X11/Xlib.h>

#include "x11_frames.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::colours;
using bench::Frame;
using bench::grab;
using bench::write_ppm;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string title;
    double timeout_s = 30;
    double settle_s = 3;
    double still_s = 1;
    int min_colours = 64;
    std::string log_path = "/dev/null";
    std::string dump_dir;
    std::vector<std::string> env;
    std::vector<std::string> command;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "startup_probe: %s\n"
                 "usage: startup_probe --title NAME [--timeout S] [--settle S] [--still S] [--min-colours N] [--log FILE]\n"
                 "                     [--dump DIR] [--env K=V]... -- COMMAND [ARG]...\n",
                 why);
    std::exit(1);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--title") options.title = value;
        else if (arg == "--timeout") options.timeout_s = std::atof(value);
        else if (arg == "--settle") options.settle_s = std::atof(value);
        else if (arg == "--still") options.still_s = std::atof(value);
        else if (arg == "--min-colours") options.min_colours = std::atoi(value);
        else if (arg == "--log") options.log_path = value;
        else if (arg == "--dump") options.dump_dir = value;
        else if (arg == "--env") options.env.emplace_back(value);
        else usage(("unknown option " + arg).c_str());
    }
    for (; i < argc; ++i) options.command.emplace_back(argv[i]);
    if (options.title.empty()) usage("--title is required");
    if (options.command.empty()) usage("no command given");
    return options;
}

// Windows can vanish between the event and the title query; that is not an error here.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    bool match = false;
    if (XFetchName(display, window, &name) && name) {
        match = title == name;
        XFree(name);
    }
    return match;
}

pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name may hold spaces and parentheses; the fields after the last ')' do not.
    auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

std::vector<pid_t> all_pids() {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return pids;
}

// The root and its descendants. The probe is a child subreaper, so processes orphaned inside the
// tree (double forks) are reparented to the probe; those count too.
std::set<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (pid_t pid : all_pids()) children.emplace(parent_of(pid), pid);
    std::set<pid_t> tree;
    std::vector<pid_t> pending{root};
    auto [first, last] = children.equal_range(getpid());
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
    while (!pending.empty()) {
        pid_t pid = pending.back();
        pending.pop_back();
        if (!tree.insert(pid).second) continue;
        auto [begin, end] = children.equal_range(pid);
        for (auto it = begin; it != end; ++it) pending.push_back(it->second);
    }
    return tree;
}

long pss_kib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(4096, '\n');
    }
    return 0;
}

// Terminates the process group and anything of the tree that left it, then reaps every child.
void kill_tree(pid_t root) {
    for (int sig : {SIGTERM, SIGKILL}) {
        kill(-root, sig);
        for (pid_t pid : process_tree(root)) kill(pid, sig);
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < deadline) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            if (process_tree(root).size() <= 1 && kill(root, 0) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);

    Display* display = XOpenDisplay(nullptr);
    if (!display) usage("cannot open the X display (is DISPLAY set?)");
    XSetErrorHandler(ignore_x_errors);
    Window root = DefaultRootWindow(display);
    // Selected before the fork, so no map can be missed.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    prctl(PR_SET_CHILD_SUBREAPER, 1);

    const auto started = Clock::now();
    const auto exec_epoch = std::chrono::system_clock::now();
    pid_t child = fork();
    if (child < 0) {
        std::perror("startup_probe: fork");
        return 1;
    }
    if (child == 0) {
        setpgid(0, 0);
        close(ConnectionNumber(display));
        int log = open(options.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        for (std::string& assignment : options.env) putenv(assignment.data());
        std::vector<char*> args;
        for (std::string& arg : options.command) args.push_back(arg.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(child, child);

    const auto deadline = started + std::chrono::duration<double>(options.timeout_s);
    const auto ms_since_start = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - started).count();
    };
    // Both the command leaving early and the deadline end the wait the same way.
    const auto still_waiting = [&](const char* what) -> int {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startup_probe: %s exited (status %d) while waiting for %s; see %s\n", options.command[0].c_str(),
                         status, what, options.log_path.c_str());
            kill_tree(child);
            return 3;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "startup_probe: waited %g s for %s; killed %s (log: %s)\n", options.timeout_s,
                         what, options.command[0].c_str(), options.log_path.c_str());
            kill_tree(child);
            return 2;
        }
        return 0;
    };

    std::printf("exec_epoch_ms %.1f\n",
                std::chrono::duration<double, std::milli>(exec_epoch.time_since_epoch()).count());
    const std::string mapping = "a window titled '" + options.title + "' to map";
    Window window = 0;
    Clock::time_point mapped_at;
    while (!window) {
        while (!window && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && has_title(display, event.xmap.window, options.title)) {
                mapped_at = Clock::now();
                window = event.xmap.window;
            }
        }
        if (window) break;
        if (int failed = still_waiting(mapping.c_str())) return failed;
        pollfd x{ConnectionNumber(display), POLLIN, 0};
        poll(&x, 1, 50);
    }
    std::printf("map_ms %.1f\n", ms_since_start(mapped_at));
    std::fflush(stdout);

    // No damage extension to wait on: read the window's pixels every 2 ms until the page shows, then
    // until they have held still for the --still time.
    const std::string painting = "the page's pixels in '" + options.title + "'";
    const std::string settling = "the pixels of '" + options.title + "' to settle";
    const auto still = std::chrono::milliseconds(long(options.still_s * 1000));
    bench::SettleTracker tracker(still);
    std::optional<Clock::time_point> painted_at;
    int changes_before_paint = 0;
    for (;;) {
        const auto at = Clock::now();
        Frame frame = grab(display, window);
        const bool painted = painted_at || colours(frame, options.min_colours) >= options.min_colours;
        if (!painted_at && painted) {
            painted_at = at;
            changes_before_paint = tracker.changes();
            std::printf("start_ms %.1f\n", ms_since_start(at));
            std::fflush(stdout);
        }
        if (tracker.see(std::move(frame), at) && !options.dump_dir.empty() && !tracker.frame().empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "/%08.1f.ppm", ms_since_start(at));
            write_ppm(options.dump_dir + name, tracker.frame());
        }
        if (painted_at && tracker.settled(at)) break;
        if (int failed = still_waiting((painted_at ? settling : painting).c_str())) return failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("settled_ms %.1f\nchanges %d\n", ms_since_start(tracker.changed_at()),
                tracker.changes() - changes_before_paint);
    std::fflush(stdout);

    const auto measure_at = *painted_at + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.settle_s));
    std::this_thread::sleep_until(measure_at);
    long total = 0;
    size_t processes = 0;
    for (pid_t pid : process_tree(child)) {
        if (pid == getpid()) continue;
        total += pss_kib(pid);
        ++processes;
    }
    std::printf("pss_kib %ld\nprocesses %zu\n", total, processes);
    std::fflush(stdout);

    kill_tree(child);
    XCloseDisplay(display);
    return 0;
}
