// Stand-in for the macOS `hdiutil` on this machine, for this machine's disk images
// (platform/linux/disk_image.h):
//   hdiutil attach [-nobrowse] [-noautoopen] [-noverify] -mountpoint <folder> <image>
//   hdiutil detach <folder> [-force]
//   hdiutil create [-ov] [-volname <name>] [-format <format>] -srcfolder <folder> <image>
// Like the real tool it verifies an image's checksum before attaching it unless told -noverify,
// and reports failures on standard error as "hdiutil: <verb> failed - <reason>".

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/linux/disk_image.h"

namespace {

int usage() {
    std::fputs("Usage: hdiutil attach [-nobrowse] [-noautoopen] [-noverify] -mountpoint <folder> <image>\n"
               "       hdiutil detach <folder> [-force]\n"
               "       hdiutil create [-ov] [-volname <name>] [-format <format>] -srcfolder <folder> <image>\n",
               stderr);
    return 1;
}

int outcome(const char* verb, const velmorin::Result<void>& result) {
    if (result) return 0;
    std::fprintf(stderr, "hdiutil: %s failed - %s\n", verb, result.error().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string verb = args.front();
    std::optional<std::string> mount_point, source, target;
    bool verify = true, overwrite = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "-noverify") verify = false;
        else if (arg == "-verify") verify = true;
        else if (arg == "-nobrowse" || arg == "-noautoopen" || arg == "-force" || arg == "-quiet") continue;
        else if (arg == "-ov") overwrite = true;
        else if (arg == "-mountpoint" && has_value) mount_point = args[++i];
        else if (arg == "-srcfolder" && has_value) source = args[++i];
        else if ((arg == "-volname" || arg == "-format") && has_value) ++i;
        else if (!arg.starts_with('-') && !target) target = arg;
        else return usage();
    }
    if (verb == "attach" && mount_point && target)
        return outcome("attach", velmorin::disk_image::attach(*target, *mount_point, verify));
    if (verb == "detach" && target && !mount_point) return outcome("detach", velmorin::disk_image::detach(*target));
    if (verb == "create" && source && target) {
        if (!overwrite && velmorin::platform::path_exists(*target))
            return outcome("create", velmorin::make_error("File exists"));
        return outcome("create", velmorin::disk_image::create(*source, *target));
    }
    return usage();
}
