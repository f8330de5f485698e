#pragma once
// A ZIP file written as a stream into a private temporary file beside its target and
// renamed into place only when it is complete, so a failure never leaves a truncated ZIP
// where a good one was. Entries are deflated; the ZIP64 records are written where sizes
// or the entry count need them.
//
//   util::ZipWriter zip(target);            // Io when the temporary file cannot be made
//   zip.add_file("archive/sent/x.xml", path);
//   zip.add_bytes("README.txt", text);
//   std::uint64_t size = zip.commit();      // renames into place; a writer left
//                                           // uncommitted removes its temporary file

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

struct archive;

namespace tovanel::util {

class ZipWriter {
 public:
  // `mode` is the finished file's permission bits (0600 for anything holding the books).
  explicit ZipWriter(std::filesystem::path target, mode_t mode = 0600);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Streams the file in blocks. Io when it cannot be read; Archive when the writer refuses.
  void add_file(std::string_view name, const std::filesystem::path& source);
  void add_bytes(std::string_view name, std::string_view bytes);
  // Finishes the central directory, flushes, renames into place; answers the file size.
  std::uint64_t commit();

 private:
  void start_entry(std::string_view name, std::uint64_t size);
  void write(const char* data, std::size_t size);

  std::filesystem::path target_;
  std::string tmp_;
  int fd_ = -1;
  archive* zip_ = nullptr;
  std::time_t mtime_;
  bool committed_ = false;
};

}  // namespace tovanel::util
