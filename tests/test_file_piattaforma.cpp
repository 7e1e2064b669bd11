// The platform's files: a stamp follows its file and settles once the file
// has stayed unchanged for a time step; no file is opened by a name that
// holds a NUL byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "file_piattaforma.hpp"

namespace {

using namespace std::string_literals;

FileStamp changed_at(std::int64_t modified_s, std::int64_t changed_s) {
  FileStamp stamp;
  stamp.modified_s = modified_s;
  stamp.changed_s = changed_s;
  return stamp;
}

TEST(FileStamp, OnlyAFileChangedMoreThanATimeStepAgoIsSettled) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000));
  struct Case {
    std::int64_t modified_s, changed_s;
    bool settled;
  } cases[] = {
      {1'000'000 - 10, 1'000'000 - 10, true},
      {1'000'000 - 3, 1'000'000 - 3, true},
      {1'000'000 - 2, 1'000'000 - 2, false},
      {1'000'000, 1'000'000, false},
      {1'000'000 + 60, 1'000'000 + 60, false},  // a clock that runs ahead
      {1'000'000 - 10, 1'000'000, false},       // a recent change of the inode alone
      {1'000'000, 1'000'000 - 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_is_settled(changed_at(c.modified_s, c.changed_s), now), c.settled)
        << c.modified_s << " " << c.changed_s;
  }
}

TEST(FileStamp, FollowsTheFileItDescribes) {
  // A name of its own: other test runs may share the temporary directory.
  const auto path = (std::filesystem::temp_directory_path() /
                     ("motore_file_stamp_" + std::to_string(std::random_device{}())))
                        .string();
  std::filesystem::remove(path);
  EXPECT_FALSE(file_stamp(path));

  std::ofstream(path, std::ios::binary) << "abc";
  const auto first = file_stamp(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3);
  EXPECT_EQ(file_stamp(path), first);
  EXPECT_FALSE(stamp_is_settled(*first));  // just written

  std::ofstream(path, std::ios::binary) << "abcd";
  const auto second = file_stamp(path);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  std::filesystem::remove(path);
}

// Cut at its NUL byte, the name would name another file: reading would open
// it, creating would empty it.
TEST(AperturaFile, NoModeOpensANameWithANulByte) {
  const auto path = (std::filesystem::temp_directory_path() / "motore_apertura_nul").string();
  std::ofstream(path, std::ios::binary) << "contenuto";
  for (const ModoFile modo : {ModoFile::lettura, ModoFile::aggiornamento, ModoFile::creazione}) {
    SCOPED_TRACE(static_cast<int>(modo));
    std::FILE* const file = apri_file(path + "\0altro"s, modo);
    EXPECT_EQ(file, nullptr);
    if (file != nullptr) std::fclose(file);
  }
  std::ifstream letto(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(letto), std::istreambuf_iterator<char>()), "contenuto");
  letto.close();
  std::filesystem::remove(path);
}

}  // namespace
