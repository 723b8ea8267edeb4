/*
 * Packs a folder into a single image file and unpacks it again through libarchive, with small
 * callback structs doing the file I/O. To make an image, tree() lists the paths, write_entry()
 * turns them into tar entries, and ArchiveSink hashes and counts the bytes as they are written;
 * the header is filled in last, because its length and digest are not known earlier. To attach
 * one, attach() checks the header, marks the mount point and hands unpack() the descriptor,
 * positioned at the first archive byte. Errors travel up to the caller as Result values.
 */
#include "platform/linux/disk_image.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/bundle.h"
#include "core/os_error.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/unique_fd.h"

namespace velmorin::disk_image {
namespace {

namespace fs = std::filesystem;
using platform::Sha256;
using platform::UniqueFd;

constexpr std::string_view kMagic = "VLMNDMG1";
constexpr std::size_t kHeaderSize = 48;

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_free(a); }  // closes it first when open
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;
using EntryPtr = std::unique_ptr<archive_entry, ArchiveDeleter>;

Error archive_error(archive* a) {
    const char* text = archive_error_string(a);
    return make_error(text ? text : "archive error");
}

Error errno_error() { return os_error(errno); }

// Reads exactly `size` bytes at the current offset; fails on an early end.
Result<void> read_exact(int fd, void* data, std::size_t size) {
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_error();
        if (n == 0) return make_error("image not recognized");
        out += n;
        size -= std::size_t(n);
    }
    return {};
}

// The archive as it is written: each block is hashed, counted and stored.
struct ArchiveSink {
    explicit ArchiveSink(int fd) : fd(fd) {}
    int fd;
    Sha256 hash;
    std::uint64_t length = 0;
    int error = 0;

    static la_ssize_t write(archive*, void* self, const void* data, size_t size) {
        auto* sink = static_cast<ArchiveSink*>(self);
        const std::string_view bytes(static_cast<const char*>(data), size);
        if (auto written = platform::write_all(sink->fd, bytes); !written) {
            sink->error = errno ? errno : EIO;
            // The negative count makes libarchive fail the operation; errno is kept in the sink so
            // that create() can report the cause when the failure shows up at close.
            return -1;
        }
        sink->hash.update(bytes);
        sink->length += size;
        return la_ssize_t(size);
    }
};

// The archive as it is read, from the descriptor's current offset.
struct ArchiveSource {
    int fd;
    std::array<char, 65536> buffer;

    static la_ssize_t read(archive*, void* self, const void** data) {
        auto* source = static_cast<ArchiveSource*>(self);
        for (;;) {
            const ssize_t n = ::read(source->fd, source->buffer.data(), source->buffer.size());
            if (n < 0 && errno == EINTR) continue;
            *data = source->buffer.data();
            return n;
        }
    }
};

// Every path under `root`, parents before children, each folder's entries sorted by name, so the
// same folder always makes the same archive.
Result<std::vector<fs::path>> tree(const fs::path& root) {
    std::vector<fs::path> paths{root};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat info {};
        if (::lstat(paths[i].c_str(), &info) != 0) return errno_error();
        // lstat does not follow links, so a link to a folder is listed as a link and not descended
        // into, which also rules out endless loops.
        if (!S_ISDIR(info.st_mode)) continue;
        std::vector<fs::path> children;
        std::error_code ec;
        for (fs::directory_iterator it(paths[i], ec), end; it != end && !ec; it.increment(ec))
            children.push_back(it->path());
        if (ec) return os_error(ec.value());
        std::sort(children.begin(), children.end());
        // Children go straight after their folder, and the loop then reaches them in turn. With a
        // folder a holding x beside a file b, the list grows from root to root, a, b and then to
        // root, a, x, b.
        paths.insert(paths.begin() + std::ptrdiff_t(i) + 1, children.begin(), children.end());
    }
    return paths;
}

Result<void> write_entry(archive* out, const fs::path& path, const std::string& name) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno_error();
    EntryPtr entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &info);
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Owner and group are written as 0, so the numeric ids of the account that owns the files stay
    // out of the image.
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    if (S_ISLNK(info.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return os_error(ec.value());
        archive_entry_set_symlink(entry.get(), target.c_str());
    } else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return make_error(path.string() + ": only files, folders and links go into an image");
    }
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return archive_error(out);
    if (!S_ISREG(info.st_mode)) return {};
    // O_NOFOLLOW makes the open fail if the file was swapped for a link after the lstat above.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file) return errno_error();
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_error();
        if (n == 0) return {};
        // The header has already fixed the file's size, so bytes beyond it are not accepted in
        // full, and a file that grew since the lstat fails here.
        if (archive_write_data(out, buffer.data(), std::size_t(n)) != n) return archive_error(out);
    }
}

std::array<std::uint8_t, kHeaderSize> header(std::uint64_t length, const Sha256::Digest& digest) {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    std::memcpy(bytes.data(), kMagic.data(), kMagic.size());
    // Highest byte first: a length of 300 (0x012C) gives 0 for the first six bytes, then 1 from
    // the shift by 8 and 44 from the shift by 0.
    for (int i = 0; i < 8; ++i) bytes[8 + i] = std::uint8_t(length >> (56 - 8 * i));
    std::copy(digest.begin(), digest.end(), bytes.begin() + 16);
    return bytes;
}

// Removes everything in the folder, leaving the folder.
Result<void> empty_folder(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, ec), end; it != end && !ec; it.increment(ec)) children.push_back(it->path());
    if (ec) return os_error(ec.value());
    for (const auto& child : children) {
        fs::remove_all(child, ec);
        if (ec) return os_error(ec.value());
    }
    return {};
}

// Works in the mount point for as long as it lives, then goes back.
class InFolder {
public:
    // The old working folder is kept as a descriptor, so going back works even if its path has
    // been renamed. When it cannot be opened, chdir is not tried; after either failure errno holds
    // the cause for unpack().
    explicit InFolder(const fs::path& folder) : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        entered_ = previous_ && ::chdir(folder.c_str()) == 0;
    }
    ~InFolder() {
        if (entered_) (void)!::fchdir(previous_.get());
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool entered() const { return entered_; }

private:
    UniqueFd previous_;
    bool entered_ = false;
};

Result<void> unpack(int fd, const fs::path& mount_point) {
    ArchivePtr in(archive_read_new());
    archive_read_support_format_tar(in.get());
    auto source = std::make_unique<ArchiveSource>();
    source->fd = fd;
    if (archive_read_open(in.get(), source.get(), nullptr, &ArchiveSource::read, nullptr) != ARCHIVE_OK)
        return archive_error(in.get());

    // Names are taken relative to the volume, and none may climb out of it or write through a
    // link: the archive comes from the network.
    ArchivePtr disk(archive_write_disk_new());
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    // libarchive resolves relative entry names against the working folder, so the volume must be
    // entered before the first header is written to disk.
    InFolder in_volume(mount_point);
    if (!in_volume.entered()) return errno_error();
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) return archive_error(in.get());
        if (archive_write_header(disk.get(), entry) != ARCHIVE_OK) return archive_error(disk.get());
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        // Blocks carry their own offset, so holes in a sparse file stay where they belong. The
        // loop ends with EOF after the entry's last block; another status is a read failure.
        while ((read = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK) return archive_error(disk.get());
        if (read != ARCHIVE_EOF) return archive_error(in.get());
        if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK) return archive_error(disk.get());
    }
    // Closing applies the folder permissions and times that libarchive holds back until the
    // contents are written, so it must happen while the volume is still the working folder.
    if (archive_write_close(disk.get()) != ARCHIVE_OK) return archive_error(disk.get());
    return {};
}

}  // namespace

Result<void> create(const std::string& source_folder, const std::string& image) {
    fs::path root = fs::path(source_folder).lexically_normal();
    // A trailing slash leaves an empty last part after normalising, so out/Foo.app/ is cut to
    // out/Foo.app and its extension and parent can be read.
    if (!root.has_filename()) root = root.parent_path();
    VELMORIN_TRY(auto paths, tree(root));
    const bool whole = has_app_extension(root.string());

    UniqueFd fd(::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return errno_error();
    // Zeros hold the header's place until the archive is complete. They do not match the magic, so
    // attach() refuses an image whose making was broken off.
    const std::array<std::uint8_t, kHeaderSize> placeholder{};
    if (auto written = platform::write_all(fd.get(), std::string_view(reinterpret_cast<const char*>(placeholder.data()),
                                                                        placeholder.size()));
        !written)
        return written;

    // Declared before the archive so that it outlives it: freeing an archive that is still open
    // closes it, and that may call the sink once more.
    ArchiveSink sink(fd.get());
    ArchivePtr out(archive_write_new());
    archive_write_set_format_pax_restricted(out.get());
    archive_write_set_bytes_in_last_block(out.get(), 1);
    if (archive_write_open(out.get(), &sink, nullptr, &ArchiveSink::write, nullptr) != ARCHIVE_OK)
        return archive_error(out.get());
    for (const auto& path : paths) {
        // For out/Foo.app the names are taken from out, so they start with Foo.app, while for a
        // plain folder they are taken from the folder itself, whose own entry then comes out as a
        // dot.
        const fs::path relative = path.lexically_relative(whole ? root.parent_path() : root);
        if (relative == ".") continue;  // the volume's root is the image itself
        VELMORIN_TRY_VOID(write_entry(out.get(), path, relative.string()));
    }
    // Closing writes the end of the archive and flushes libarchive's buffer through the sink, so
    // the length and digest are final after this step.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        if (sink.error) return os_error(sink.error);
        return archive_error(out.get());
    }

    const auto bytes = header(sink.length, sink.hash.finish());
    if (::pwrite(fd.get(), bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return errno_error();
    return {};
}

Result<void> attach(const std::string& image, const std::string& mount_point, bool verify) {
    UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno_error();
    std::array<std::uint8_t, kHeaderSize> bytes{};
    VELMORIN_TRY_VOID(read_exact(fd.get(), bytes.data(), bytes.size()));
    if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return make_error("image not recognized");

    if (verify) {
        std::uint64_t length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | bytes[8 + i];
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return errno_error();
        // The header was read in full, so a regular file has at least 48 bytes and the subtraction
        // cannot wrap. A length of 300 calls for a file of 348 bytes.
        if (std::uint64_t(info.st_size) - kHeaderSize != length) return make_error("the image is truncated or damaged");
        Sha256 hash;
        std::array<char, 65536> buffer;
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno_error();
            if (n == 0) break;
            hash.update(std::string_view(buffer.data(), std::size_t(n)));
        }
        if (!std::equal(bytes.begin() + 16, bytes.end(), hash.finish().begin()))
            return make_error("checksum of the image does not match: it is damaged or was altered");
        // Hashing has read to the end, and unpack() starts at the current offset, so go back to
        // the first archive byte.
        if (::lseek(fd.get(), kHeaderSize, SEEK_SET) < 0) return errno_error();
    }

    VELMORIN_TRY_VOID(platform::create_dir_all(mount_point));
    std::error_code ec;
    // A volume that is still attached holds at least its marker and so is refused here, as is a
    // folder with other contents.
    if (!fs::is_empty(mount_point, ec) || ec) return make_error("the mount point " + mount_point + " is in use");
    // The marker first, so that a detach can empty a volume that was unpacked only in part.
    UniqueFd marker(::open((fs::path(mount_point) / kVolumeMarker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!marker) return errno_error();
    marker.reset();
    // On failure the marker is cleared along with whatever was unpacked, so that the mount point
    // can be used again.
    if (auto unpacked = unpack(fd.get(), mount_point); !unpacked) {
        (void)empty_folder(mount_point);
        return unpacked;
    }
    return {};
}

Result<void> detach(const std::string& mount_point) {
    struct stat info {};
    if (::lstat((fs::path(mount_point) / kVolumeMarker).c_str(), &info) != 0) return make_error("no image is attached there");
    // Emptying removes the marker too, so a second detach of the same folder fails.
    return empty_folder(mount_point);
}

}  // namespace velmorin::disk_image
