#pragma once
// A shell that records every operation as text, with windows that exist, are visible or fail.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/shell_services.h"

namespace velmorin::testing {

struct Exited {
    int status;
};

class FakeShell : public ShellServices {
public:
    std::vector<std::string> calls;
    std::set<std::string> windows;          // labels that exist
    std::set<std::string> visible;          // labels that are visible
    std::set<std::string> failing;          // labels whose operations all fail
    Result<std::string> executable = std::string("/Applications/Velmorin.app/Contents/MacOS/Velmorin");
    std::vector<std::function<void(bool)>> dialogs;  // pending answers, in order shown
    std::vector<DialogSpec> dialog_specs;
    std::vector<std::function<void()>> threads;
    std::vector<std::pair<std::string, nlohmann::json>> emitted;
    std::vector<std::string> emitted_text;  // each payload as it goes out

    bool window_exists(std::string_view label) override { return windows.count(std::string(label)) != 0; }
    Result<void> unminimize(std::string_view label) override { return record("unminimize", label); }
    Result<void> show(std::string_view label) override {
        auto r = record("show", label);
        if (r) visible.insert(std::string(label));
        return r;
    }
    Result<void> set_focus(std::string_view label) override { return record("focus", label); }
    Result<void> set_always_on_top(std::string_view label, bool on) override {
        return record(on ? "on-top" : "not-on-top", label);
    }
    Result<bool> is_visible(std::string_view label) override {
        calls.push_back("is-visible " + std::string(label));
        if (failing.count(std::string(label))) return make_error("failed");
        return visible.count(std::string(label)) != 0;
    }
    void show_dialog(DialogSpec dialog, std::function<void(bool)> answered) override {
        calls.push_back("dialog " + dialog.title);
        dialog_specs.push_back(std::move(dialog));
        dialogs.push_back(std::move(answered));
    }
    void emit_all(std::string_view event, const nlohmann::ordered_json& payload) override {
        calls.push_back("emit " + std::string(event));
        emitted.emplace_back(std::string(event), payload);
        emitted_text.push_back(payload.dump());
    }
    Result<std::string> executable_path() override { return executable; }
    void start_detached(const LaunchCommand& command) override {
        std::string line = "start " + command.program;
        for (const auto& a : command.args) line += " " + a;
        calls.push_back(line);
    }
    void start_thread(std::function<void()> work) override { threads.push_back(std::move(work)); }
    void sleep_seconds(int seconds) override { calls.push_back("sleep " + std::to_string(seconds)); }
    [[noreturn]] void exit_process(int status) override { throw Exited{status}; }

private:
    Result<void> record(const char* what, std::string_view label) {
        calls.push_back(std::string(what) + " " + std::string(label));
        if (!windows.count(std::string(label))) return make_error("window not found");
        if (failing.count(std::string(label))) return make_error("failed");
        return {};
    }
};

}  // namespace velmorin::testing
