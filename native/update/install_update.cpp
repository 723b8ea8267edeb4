#include "update/install_update.h"

#include "core/update_rules.h"

namespace velmorin {
namespace {

// The image is mounted: finds its app, stages a checked copy of it and swaps it in. The caller
// unmounts either way.
Result<void> stage_and_swap(const InstallPaths& paths, InstallSystem& system) {
    VELMORIN_TRY(const auto listing, system.list_dir(paths.mount_point));
    const auto app = find_app_in_dir(paths.mount_point, listing);
    if (!app) return make_error(std::string(kNoAppInImageText));

    // A copy into a folder that is already there would merge with it.
    if (system.path_exists(paths.staging)) VELMORIN_TRY_VOID(system.remove_tree(paths.staging));
    const auto discard_staging = [&] { (void)system.remove_tree(paths.staging); };

    auto copied = system.run_and_wait(copy_command(*app, paths.staging));
    if (!copied || !copied.value().succeeded) {
        discard_staging();
        if (!copied) return std::move(copied).failure();
        return make_error(copy_failed_text(paths.bundle, tool_error_output(copied.value().error_output)));
    }

    // The copy is checked, not the image: what is checked is what gets swapped in.
    auto identity = system.signing_identity();
    if (!identity) {
        discard_staging();
        return make_error(std::string(kUnsignedAppText));
    }
    if (auto signed_by = system.verify_signature(paths.staging, identity.value()); !signed_by) {
        discard_staging();
        return make_error(signature_refused_text(signed_by.error()));
    }

    auto swapped = system.path_exists(paths.bundle) ? system.exchange(paths.staging, paths.bundle)
                                                    : system.rename_new(paths.staging, paths.bundle);
    if (!swapped) {
        discard_staging();
        return swapped;
    }
    (void)system.run_and_wait(clear_quarantine_command(paths.bundle));
    return {};
}

}  // namespace

Result<void> install_update(const std::string& image, InstallSystem& system) {
    VELMORIN_TRY(auto executable, system.executable_path());
    const auto bundle = enclosing_app_bundle(executable);
    if (!bundle) return make_error(std::string(kOutsideBundleText));
    if (is_translocated(*bundle)) return make_error(std::string(kTranslocatedText));
    const InstallPaths paths = install_paths(*bundle, system.temporary_folder(), system.process_id());

    // Only a refusal stops the install here; the probe failing for another reason does not.
    if (auto probed = system.write_probe(paths.probe); !probed && probed.error_kind() == ErrorKind::Denied)
        return make_error(not_writable_text(paths.install_folder));

    system.create_dir_all(paths.mount_point);
    VELMORIN_TRY(auto mounted, system.run_and_wait(mount_command(paths.mount_point, image)));
    if (!mounted.succeeded) return make_error(mount_failed_text(tool_error_output(mounted.error_output)));

    const Result<void> staged = stage_and_swap(paths, system);
    (void)system.run_and_wait(unmount_command(paths.mount_point));
    system.remove_empty_dir(paths.mount_point);
    VELMORIN_TRY_VOID(staged);

    auto launched = system.start(new_instance_command(paths.bundle));
    // The old app, now at the staging path, goes only after the launch: on this machine the
    // launch's stand-in is found beside the running executable, which is the old app.
    (void)system.remove_tree(paths.staging);
    return launched;
}

}  // namespace velmorin
