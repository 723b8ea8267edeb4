#include "update/install_update.h"

#include "core/update_rules.h"

namespace velmorin {
namespace {

Result<void> check_signature(InstallSystem& system, const std::string& bundle) {
    if (auto verified = system.verify_signature(bundle); !verified) return reworded(verified.failure(), signature_refused_text(verified.error()));
    return {};
}

// The image is mounted: finds its app, checks it, stages a copy of it, checks the copy and swaps
// it in. The caller unmounts either way.
Result<void> stage_and_swap(const InstallPaths& paths, bool had_bundle, InstallSystem& system) {
    VELMORIN_TRY(const auto listing, system.list_dir(paths.mount_point));
    const auto app = find_app_in_dir(paths.mount_point, listing);
    if (!app) return make_error(std::string(kNoAppInImageText));
    // Nothing is copied that is not signed: the copy tool never reads an unchecked app.
    VELMORIN_TRY_VOID(check_signature(system, *app));

    // A copy into a folder that is already there would merge with it.
    if (system.path_exists(paths.staging)) VELMORIN_TRY_VOID(system.remove_tree(paths.staging));
    const auto discard_staging = [&] { (void)system.remove_tree(paths.staging); };

    auto copied = system.run_and_wait(copy_command(*app, paths.staging));
    if (!copied || !copied.value().succeeded) {
        discard_staging();
        if (!copied) return std::move(copied).failure();
        return make_error(copy_failed_text(paths.bundle, tool_error_output(copied.value().error_output)));
    }

    // The copy is checked again: what is checked is what gets swapped in.
    if (auto checked = check_signature(system, paths.staging); !checked) {
        discard_staging();
        return checked;
    }

    auto swapped = had_bundle ? system.exchange(paths.staging, paths.bundle)
                                                    : system.rename_new(paths.staging, paths.bundle);
    if (!swapped) {
        discard_staging();
        return swapped;
    }
    (void)system.run_and_wait(clear_quarantine_command(paths.bundle));
    return {};
}

// Starts the new copy; when it does not start, the old app goes back in its place and the new
// copy is removed.
Result<void> launch_or_swap_back(const InstallPaths& paths, bool had_bundle, InstallSystem& system) {
    auto launched = system.run_and_wait(new_instance_command(paths.bundle));
    if (launched && launched.value().succeeded) return {};
    (void)(had_bundle ? system.exchange(paths.staging, paths.bundle) : system.rename_new(paths.bundle, paths.staging));
    (void)system.remove_tree(paths.staging);
    if (!launched) return std::move(launched).failure();
    return make_error(launch_failed_text(tool_error_output(launched.value().error_output)));
}

}  // namespace

Result<void> install_update(const std::string& image, const std::string& work_folder, InstallSystem& system) {
    VELMORIN_TRY(auto executable, system.executable_path());
    const auto bundle = enclosing_app_bundle(executable);
    if (!bundle) return make_error(std::string(kOutsideBundleText));
    if (is_translocated(*bundle)) return make_error(std::string(kTranslocatedText));
    const InstallPaths paths = install_paths(*bundle, work_folder, system.process_id());

    // Only a refusal stops the install here; the probe failing for another reason does not.
    if (auto probed = system.write_probe(paths.probe); !probed && probed.error_kind() == ErrorKind::Denied)
        return make_error(not_writable_text(paths.install_folder));

    // A mount point that is already there (or a link in its place) may belong to someone else.
    VELMORIN_TRY_VOID(system.create_dir(paths.mount_point));
    VELMORIN_TRY(auto mounted, system.run_and_wait(mount_command(paths.mount_point, image)));
    if (!mounted.succeeded) return make_error(mount_failed_text(tool_error_output(mounted.error_output)));

    const bool had_bundle = system.path_exists(paths.bundle);
    const Result<void> staged = stage_and_swap(paths, had_bundle, system);
    (void)system.run_and_wait(unmount_command(paths.mount_point));
    system.remove_empty_dir(paths.mount_point);
    VELMORIN_TRY_VOID(staged);

    VELMORIN_TRY_VOID(launch_or_swap_back(paths, had_bundle, system));
    // The old app, now at the staging path, goes only once the new one runs: on this machine the
    // launch's stand-in is found beside the running executable, which is the old app.
    (void)system.remove_tree(paths.staging);
    return {};
}

}  // namespace velmorin
