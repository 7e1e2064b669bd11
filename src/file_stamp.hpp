// File stamps: what tells that a file may have changed since it was last
// read, without reading it. Part of the platform layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A file's identity, size, type and times. Two stamps of one path compare
// equal only when none of these differs; a platform that lacks one of them
// leaves it 0.
struct FileStamp {
  std::int64_t device = 0;
  std::int64_t inode = 0;
  std::int64_t mode = 0;
  std::int64_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// Nothing when the file cannot be looked up.
std::optional<FileStamp> file_stamp(const std::string& file_name);
