#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace velmorin {
namespace {

TEST(OpenFiles, AFileIsOpenHereUntilItsLastDescriptorCloses) {
    char folder_template[] = "/tmp/velmorin-open-files-XXXXXX";
    const std::string folder = ::mkdtemp(folder_template);
    const std::string file = folder + "/LOCK";
    const std::string link = folder + "/link";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::filesystem::create_symlink(file, link);

    EXPECT_TRUE(platform::process_has_open(file));
    EXPECT_TRUE(platform::process_has_open(link));  // the same file by another name
    EXPECT_FALSE(platform::process_has_open(folder + "/missing"));
    ::close(fd);
    EXPECT_FALSE(platform::process_has_open(file));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmorin
