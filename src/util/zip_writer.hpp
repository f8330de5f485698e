#pragma once
// A ZIP file written as a stream into a private temporary file beside its target and
// renamed into place only when it is complete, so a failure never leaves a truncated ZIP
// where a good one was. Entries are deflated on worker threads (a large file in blocks that
// continue one deflate stream) and written in the order they were added; files that are
// compressed already are stored. The ZIP64 records are written where sizes, offsets or the
// entry count need them.
//
//   util::ZipWriter zip(target);            // Io when the temporary file cannot be made
//   zip.add_file("archive/sent/x.xml", path);
//   zip.add_bytes("README.txt", text);
//   std::uint64_t size = zip.commit();      // renames into place; a writer left
//                                           // uncommitted removes its temporary file

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace tovanel::util {

class ZipWriter {
 public:
  // `mode` is the finished file's permission bits (0600 for anything holding the books).
  explicit ZipWriter(std::filesystem::path target, mode_t mode = 0600);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Opens the file at once (Io when it cannot be); its data is read and compressed in the
  // background, and a read failure is raised by a later call or by commit.
  void add_file(std::string_view name, const std::filesystem::path& source);
  void add_bytes(std::string_view name, std::string_view bytes);
  // Finishes the central directory, flushes, renames into place; answers the file size.
  std::uint64_t commit();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Unpacks the last entry named `name` of a ZIP this writer made into a new private file
// `dest`, its blocks inflated on several threads. False, with nothing written, when that
// entry was not written in listed blocks (an older file, another tool's): it is read as one
// stream instead. Archive error when its data does not inflate to its size and CRC or it is
// larger than `max_size`; Io when a file cannot be read or written.
bool unzip_in_blocks(const std::filesystem::path& zip, std::string_view name,
                     const std::filesystem::path& dest, std::uint64_t max_size);

// One entry of a ZIP's central directory: what the archive's own listing says of it.
struct ZipListed {
  std::string name;
  std::uint64_t packed = 0;    // compressed size
  std::uint64_t unpacked = 0;  // size once inflated
};

// The central directory of `zip`, ZIP64 sizes included, without reading any entry's data.
// Archive error when the file has no readable central directory; Io when it cannot be read.
std::vector<ZipListed> zip_listing(const std::filesystem::path& zip);

}  // namespace tovanel::util
