// A definition is read once per process while its file stays the same; a changed file is read
// again, and one that cannot be read is no definition.
#include "QuarvelCheckDefinition.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text, long modifiedSeconds) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const struct timespec times[2] = {{modifiedSeconds, 0}, {modifiedSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(QuarvelCheckDefinitionShared, KeptWhileTheFileIsUnchangedAndReadAgainOnceItChanges) {
    const fs::path folder =
        fs::temp_directory_path() / ("quarvel-definition-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "HOI010_4.0_vld.xml";
    const std::string shipped = ReadText(fs::path(LUMBRA_SOURCE_DIR) / "Quarvel" / "resources" /
                                         "AccountTitle" / "HOI010_4.0_vld.xml");
    ASSERT_NE(shipped.find("columnNum=\"8\""), std::string::npos);
    WriteText(file, shipped, 1000);

    std::string error;
    const auto first = QuarvelCheckDefinition::Shared(file.string(), "4.0", error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->ColumnCount("1"), 8u);
    EXPECT_EQ(QuarvelCheckDefinition::Shared(file.string(), "4.0", error), first);

    std::string changed = shipped;
    changed.replace(changed.find("columnNum=\"8\""), 13, "columnNum=\"9\"");
    WriteText(file, changed, 2000);
    const auto second = QuarvelCheckDefinition::Shared(file.string(), "4.0", error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second, first);
    EXPECT_EQ(second->ColumnCount("1"), 9u);
    EXPECT_EQ(first->ColumnCount("1"), 8u);  // a holder's copy stays as it was read

    // Another version of the same file is a model of its own (no report of that version).
    const auto other = QuarvelCheckDefinition::Shared(file.string(), "3.0", error);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->HasReports());

    fs::remove(file);
    EXPECT_EQ(QuarvelCheckDefinition::Shared(file.string(), "4.0", error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    fs::remove_all(folder);
}

}  // namespace
