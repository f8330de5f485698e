#include "util/zip_writer.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>

#include "error/app_error.hpp"
#include "util/cores.hpp"
#include "util/private_file.hpp"

namespace tovanel::util {
namespace {

// Raw bytes one deflate job takes; a larger file is split into such blocks, each deflated
// on its own and ended on a byte boundary, so the blocks join into one stream and each can
// be inflated without the ones before it. The entry's central record lists the blocks'
// deflated sizes in an extra field (kZipBlockTable), which other readers skip.
constexpr std::size_t kZipBlockBytes = 1 << 20;
constexpr std::uint16_t kZipBlockTable = 0x4b54;
// The block table is left out where it would not fit one extra field.
constexpr std::size_t kZipMaxTableBlocks = 15'000;
// A table read back with larger blocks is not followed: memory stays bounded by the block.
constexpr std::uint32_t kZipMaxListedBlock = 16u << 20;
constexpr std::size_t kZipOutputBuffer = 1 << 20;
constexpr std::uint64_t kZipWritebackBytes = 8 << 20;
constexpr std::uint64_t kZip32Max = 0xFFFFFFFFu;
// Past this an entry's sizes may not fit the 32-bit fields once deflated.
constexpr std::uint64_t kZip64EntryFrom = 0xFFFF0000u;
constexpr std::uint16_t kZipStored = 0;
constexpr std::uint16_t kZipDeflated = 8;
constexpr std::uint16_t kZipUtf8Flag = 1 << 11;
constexpr std::uint16_t kZipMadeByUnix = (3 << 8) | 45;

AppError zip_io_error(std::string_view what, int err) {
  return io_error(std::filesystem::path(std::string(what)), err);
}

// Deflating these again costs time for nothing: they are stored, PDF (mostly compressed
// streams) deflated at the fastest level.
int zip_level_for(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return Z_DEFAULT_COMPRESSION;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kCompressed[] = {"zip",  "png", "jpg", "jpeg", "gif",
                                                     "gz",   "xz",  "zst", "7z",   "xlsx",
                                                     "docx", "odt", "ods", "webp"};
  for (const auto& c : kCompressed) {
    if (ext == c) return Z_NO_COMPRESSION;
  }
  // SQLite pages deflate nearly as small at the fastest level (some 4 % larger) in less
  // than half the time.
  if (ext == "pdf" || ext == "db") return Z_BEST_SPEED;
  return Z_DEFAULT_COMPRESSION;
}

// libdeflate's CRC runs several times faster than zlib's on the same bytes.
std::uint32_t zip_crc(const char* data, std::size_t len) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data, len));
}

struct ZipSourceFile {
  int fd = -1;
  std::string path;
  ~ZipSourceFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Exactly `len` bytes at `offset`: the size announced in the header. A file that grows
// meanwhile is cut there, one that shrinks is refused rather than padded.
void zip_read_exact(const ZipSourceFile& src, char* out, std::size_t len, std::uint64_t offset) {
  while (len > 0) {
    const ssize_t got = ::pread(src.fd, out, len, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw zip_io_error(src.path, errno);
    }
    if (got == 0) throw AppError::io(fmt::format("{}: shrank while being read", src.path));
    out += got;
    len -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

struct ZipBlock {
  std::string data;  // deflated, or the raw bytes when stored
  std::uint32_t crc = 0;
  std::uint64_t raw = 0;
  bool stored = false;
};

// Deflates `len` bytes on their own; a block that is not the last ends on a byte boundary
// (sync flush) so the next one continues the stream.
ZipBlock zip_deflate_block(const char* data, std::size_t len, int level, bool last) {
  ZipBlock block;
  block.raw = len;
  block.crc = zip_crc(data, len);
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw AppError::archive("deflate init failed");
  }
  struct End {
    z_stream* zs;
    ~End() { deflateEnd(zs); }
  } end{&zs};
  block.data.resize(deflateBound(&zs, static_cast<uLong>(len)) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  zs.avail_in = static_cast<uInt>(len);
  std::size_t produced = 0;
  for (;;) {
    zs.next_out = reinterpret_cast<Bytef*>(block.data.data() + produced);
    zs.avail_out = static_cast<uInt>(block.data.size() - produced);
    const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    produced = block.data.size() - zs.avail_out;
    if (rc == Z_STREAM_ERROR) throw AppError::archive("deflate failed");
    const bool done = last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0);
    if (done) break;
    block.data.resize(block.data.size() * 2);
  }
  block.data.resize(produced);
  return block;
}

struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t csize = 0;
  std::uint64_t offset = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = kZipDeflated;
  std::uint16_t flags = 0;
  bool zip64_local = false;
  std::size_t blocks = 1;
  std::vector<std::uint32_t> block_sizes;  // deflated, of an entry in several blocks
};

struct ZipJob {
  std::size_t entry;
  std::size_t index;  // the block's place in its entry
  std::uint64_t raw;
  std::future<ZipBlock> result;
};

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::string zip_local_header(const ZipEntry& e, std::uint16_t time, std::uint16_t date) {
  std::string h;
  put32(h, 0x04034b50);
  put16(h, e.zip64_local ? 45 : (e.method == kZipStored ? 10 : 20));
  put16(h, e.flags);
  put16(h, e.method);
  put16(h, time);
  put16(h, date);
  put32(h, e.crc);
  put32(h, e.zip64_local ? static_cast<std::uint32_t>(kZip32Max)
                         : static_cast<std::uint32_t>(e.csize));
  put32(h,
        e.zip64_local ? static_cast<std::uint32_t>(kZip32Max) : static_cast<std::uint32_t>(e.size));
  put16(h, static_cast<std::uint16_t>(e.name.size()));
  put16(h, e.zip64_local ? 20 : 0);
  h += e.name;
  if (e.zip64_local) {
    put16(h, 0x0001);
    put16(h, 16);
    put64(h, e.size);
    put64(h, e.csize);
  }
  return h;
}

void zip_central_header(std::string& out, const ZipEntry& e, std::uint16_t time,
                        std::uint16_t date) {
  const bool big_size = e.zip64_local || e.size >= kZip32Max;
  const bool big_csize = e.zip64_local || e.csize >= kZip32Max;
  const bool big_offset = e.offset >= kZip32Max;
  std::string extra;
  if (big_size) put64(extra, e.size);
  if (big_csize) put64(extra, e.csize);
  if (big_offset) put64(extra, e.offset);
  const bool zip64 = !extra.empty();
  std::string table;
  if (e.method == kZipDeflated && e.block_sizes.size() > 1 &&
      e.block_sizes.size() <= kZipMaxTableBlocks) {
    put16(table, kZipBlockTable);
    put16(table, static_cast<std::uint16_t>(4 + 4 * e.block_sizes.size()));
    put32(table, static_cast<std::uint32_t>(kZipBlockBytes));
    for (const std::uint32_t size : e.block_sizes) put32(table, size);
  }
  put32(out, 0x02014b50);
  put16(out, kZipMadeByUnix);
  put16(out, zip64 ? 45 : (e.method == kZipStored ? 10 : 20));
  put16(out, e.flags);
  put16(out, e.method);
  put16(out, time);
  put16(out, date);
  put32(out, e.crc);
  put32(out,
        big_csize ? static_cast<std::uint32_t>(kZip32Max) : static_cast<std::uint32_t>(e.csize));
  put32(out, big_size ? static_cast<std::uint32_t>(kZip32Max) : static_cast<std::uint32_t>(e.size));
  put16(out, static_cast<std::uint16_t>(e.name.size()));
  put16(out, static_cast<std::uint16_t>((zip64 ? extra.size() + 4 : 0) + table.size()));
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, 0100644u << 16);
  put32(out,
        big_offset ? static_cast<std::uint32_t>(kZip32Max) : static_cast<std::uint32_t>(e.offset));
  out += e.name;
  if (zip64) {
    put16(out, 0x0001);
    put16(out, static_cast<std::uint16_t>(extra.size()));
    out += extra;
  }
  out += table;
}

}  // namespace

struct ZipWriter::Impl {
  std::filesystem::path target;
  std::string tmp;
  int fd = -1;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  bool committed = false;

  std::vector<ZipEntry> entries;
  std::deque<ZipJob> jobs;
  std::uint64_t queued_raw = 0;
  // The running CRC of the entry whose blocks are being written.
  std::uint32_t crc = 0;

  std::string out;
  std::uint64_t flushed = 0;  // bytes already in the file before `out`
  std::uint64_t writeback_from = 0;

  unsigned threads = util::usable_cores(8);
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::packaged_task<ZipBlock()>> tasks;
  std::vector<std::thread> workers;
  bool stopping = false;

  ~Impl() { stop_workers(); }

  void stop_workers() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (auto& w : workers) w.join();
    workers.clear();
  }

  void work() {
    for (;;) {
      std::packaged_task<ZipBlock()> task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !tasks.empty(); });
        if (stopping) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  template <class Fn>
  void submit(std::size_t entry, std::size_t index, std::uint64_t raw, Fn&& fn) {
    std::packaged_task<ZipBlock()> task(std::forward<Fn>(fn));
    jobs.push_back({entry, index, raw, task.get_future()});
    queued_raw += raw;
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    if (workers.size() < threads) workers.emplace_back([this] { work(); });
    wake.notify_one();
    // Memory stays bounded: finished blocks are written once enough are in flight.
    const std::uint64_t max_raw = std::max<std::uint64_t>(threads, 2) * 4 * kZipBlockBytes;
    while (!jobs.empty() && (jobs.size() > 8 * threads + 8 || queued_raw > max_raw)) {
      write_front();
    }
  }

  void write_out(const char* data, std::size_t size) {
    out.append(data, size);
    if (out.size() >= kZipOutputBuffer) flush();
  }

  void flush() {
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw zip_io_error(target.string(), errno);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    flushed += out.size();
    out.clear();
    // The disk starts on what is written while the rest is still being compressed, so
    // the flush at the end has little left to wait for.
    if (flushed - writeback_from >= kZipWritebackBytes) {
      ::sync_file_range(fd, static_cast<off_t>(writeback_from),
                        static_cast<off_t>(flushed - writeback_from), SYNC_FILE_RANGE_WRITE);
      writeback_from = flushed;
    }
  }

  std::uint64_t position() const { return flushed + out.size(); }

  void write_front() {
    ZipJob job = std::move(jobs.front());
    jobs.pop_front();
    queued_raw -= job.raw;
    ZipBlock block = job.result.get();  // rethrows a read or deflate failure
    ZipEntry& e = entries[job.entry];
    if (job.index == 0) {
      e.offset = position();
      crc = 0;
      if (e.blocks == 1) {
        e.crc = block.crc;
        e.csize = block.data.size();
        if (block.stored) e.method = kZipStored;
      }
      const std::string header = zip_local_header(e, dos_time, dos_date);
      write_out(header.data(), header.size());
      if (e.blocks == 1) {
        write_out(block.data.data(), block.data.size());
        return;
      }
    }
    crc = static_cast<std::uint32_t>(
        ::crc32_combine(crc, block.crc, static_cast<z_off_t>(block.raw)));
    e.csize += block.data.size();
    e.block_sizes.push_back(static_cast<std::uint32_t>(block.data.size()));
    write_out(block.data.data(), block.data.size());
    if (job.index + 1 == e.blocks) {
      // The sizes and CRC are known only now: the header is rewritten in place.
      e.crc = crc;
      flush();
      const std::string header = zip_local_header(e, dos_time, dos_date);
      std::size_t done = 0;
      while (done < header.size()) {
        const ssize_t n = ::pwrite(fd, header.data() + done, header.size() - done,
                                   static_cast<off_t>(e.offset + done));
        if (n < 0) {
          if (errno == EINTR) continue;
          throw zip_io_error(target.string(), errno);
        }
        done += static_cast<std::size_t>(n);
      }
    }
  }

  std::size_t start_entry(std::string_view name, std::uint64_t size, int level,
                          std::size_t blocks) {
    if (name.empty() || name.size() > 0xFFFF) throw AppError::archive("ZIP entry name invalid");
    ZipEntry e;
    e.name = std::string(name);
    e.size = size;
    e.blocks = blocks;
    e.method = level == Z_NO_COMPRESSION || size == 0 ? kZipStored : kZipDeflated;
    e.zip64_local = size >= kZip64EntryFrom;
    for (const char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) e.flags = kZipUtf8Flag;
    }
    entries.push_back(std::move(e));
    return entries.size() - 1;
  }
};

namespace {

struct ZipCompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A whole entry in memory deflates faster through libdeflate than through zlib, at the
// same size; one compressor per worker thread and level.
libdeflate_compressor* zip_compressor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, ZipCompressorFree> fast, normal;
  auto& slot = level == Z_BEST_SPEED ? fast : normal;
  if (!slot) {
    slot.reset(libdeflate_alloc_compressor(level == Z_BEST_SPEED ? 1 : 6));
    if (!slot) throw AppError::archive("deflate init failed");
  }
  return slot.get();
}

// One whole entry in memory: deflated, or stored when deflating does not make it smaller.
ZipBlock zip_single_block(std::string raw, int level) {
  if (level == Z_NO_COMPRESSION || raw.empty()) {
    ZipBlock b;
    b.raw = raw.size();
    b.crc = zip_crc(raw.data(), raw.size());
    b.data = std::move(raw);
    b.stored = true;
    return b;
  }
  ZipBlock b;
  b.raw = raw.size();
  b.crc = zip_crc(raw.data(), raw.size());
  libdeflate_compressor* c = zip_compressor(level);
  // Output that would not be smaller is not wanted: the entry is stored then.
  b.data.resize(raw.size());
  const std::size_t n =
      libdeflate_deflate_compress(c, raw.data(), raw.size(), b.data.data(), b.data.size());
  b.data.resize(n);
  if (n == 0 || n >= raw.size()) {
    b.data = std::move(raw);
    b.stored = true;
  }
  return b;
}

}  // namespace

ZipWriter::ZipWriter(std::filesystem::path target, mode_t mode) : impl_(std::make_unique<Impl>()) {
  Impl& z = *impl_;
  z.target = std::move(target);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  z.dos_time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  z.dos_date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  z.tmp = (z.target.parent_path() / ".zip-XXXXXX").string();
  z.fd = ::mkstemp(z.tmp.data());
  if (z.fd < 0) throw zip_io_error(z.target.string(), errno);
  if (::fchmod(z.fd, mode) != 0) {
    const int err = errno;
    ::close(z.fd);
    ::unlink(z.tmp.c_str());
    z.fd = -1;
    throw zip_io_error(z.target.string(), err);
  }
}

ZipWriter::~ZipWriter() {
  Impl& z = *impl_;
  z.stop_workers();
  if (z.committed) return;
  if (z.fd >= 0) ::close(z.fd);
  ::unlink(z.tmp.c_str());
}

void ZipWriter::add_bytes(std::string_view name, std::string_view bytes) {
  Impl& z = *impl_;
  const int level = zip_level_for(name);
  const std::size_t entry = z.start_entry(name, bytes.size(), level, 1);
  z.submit(entry, 0, bytes.size(), [raw = std::string(bytes), level]() mutable {
    return zip_single_block(std::move(raw), level);
  });
}

void ZipWriter::add_file(std::string_view name, const std::filesystem::path& source) {
  Impl& z = *impl_;
  auto src = std::make_shared<ZipSourceFile>();
  src->path = source.string();
  src->fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (src->fd < 0) throw zip_io_error(src->path, errno);
  struct stat st {};
  if (::fstat(src->fd, &st) != 0) throw zip_io_error(src->path, errno);
  if (!S_ISREG(st.st_mode)) throw zip_io_error(src->path, EINVAL);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const int level = zip_level_for(name);
  if (size <= kZipBlockBytes) {
    const std::size_t entry = z.start_entry(name, size, level, 1);
    z.submit(entry, 0, size, [src, size, level] {
      std::string raw(static_cast<std::size_t>(size), '\0');
      zip_read_exact(*src, raw.data(), raw.size(), 0);
      return zip_single_block(std::move(raw), level);
    });
    return;
  }
  // A large file: blocks deflated side by side, or stored block by block.
  const std::size_t blocks = static_cast<std::size_t>((size + kZipBlockBytes - 1) / kZipBlockBytes);
  const std::size_t entry = z.start_entry(name, size, level, blocks);
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::uint64_t start = static_cast<std::uint64_t>(i) * kZipBlockBytes;
    const std::size_t len =
        static_cast<std::size_t>(std::min<std::uint64_t>(kZipBlockBytes, size - start));
    const bool last = i + 1 == blocks;
    z.submit(entry, i, len, [src, start, len, level, last] {
      std::string raw(len, '\0');
      zip_read_exact(*src, raw.data(), raw.size(), start);
      if (level == Z_NO_COMPRESSION) {
        ZipBlock b;
        b.raw = len;
        b.crc = zip_crc(raw.data(), raw.size());
        b.data = std::move(raw);
        b.stored = true;
        return b;
      }
      return zip_deflate_block(raw.data(), len, level, last);
    });
  }
}

std::uint64_t ZipWriter::commit() {
  Impl& z = *impl_;
  while (!z.jobs.empty()) z.write_front();
  z.stop_workers();
  const std::uint64_t cd_offset = z.position();
  std::string cd;
  for (const auto& e : z.entries) {
    zip_central_header(cd, e, z.dos_time, z.dos_date);
    if (cd.size() >= kZipOutputBuffer) {
      z.write_out(cd.data(), cd.size());
      cd.clear();
    }
  }
  z.write_out(cd.data(), cd.size());
  const std::uint64_t cd_end = z.position();
  const std::uint64_t cd_size = cd_end - cd_offset;
  const std::uint64_t count = z.entries.size();
  std::string tail;
  const bool zip64 = count >= 0xFFFF || cd_offset >= kZip32Max || cd_size >= kZip32Max;
  if (zip64) {
    put32(tail, 0x06064b50);
    put64(tail, 44);
    put16(tail, kZipMadeByUnix);
    put16(tail, 45);
    put32(tail, 0);
    put32(tail, 0);
    put64(tail, count);
    put64(tail, count);
    put64(tail, cd_size);
    put64(tail, cd_offset);
    put32(tail, 0x07064b50);
    put32(tail, 0);
    put64(tail, cd_end);
    put32(tail, 1);
  }
  put32(tail, 0x06054b50);
  put16(tail, 0);
  put16(tail, 0);
  const auto count16 = static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF));
  put16(tail, zip64 ? 0xFFFF : count16);
  put16(tail, zip64 ? 0xFFFF : count16);
  put32(tail, static_cast<std::uint32_t>(std::min(cd_size, kZip32Max)));
  put32(tail, static_cast<std::uint32_t>(std::min(cd_offset, kZip32Max)));
  put16(tail, 0);
  z.write_out(tail.data(), tail.size());
  z.flush();
  struct stat st {};
  int err = 0;
  if (::fsync(z.fd) != 0) err = errno;
  if (err == 0 && ::fstat(z.fd, &st) != 0) err = errno;
  if (::close(z.fd) != 0 && err == 0) err = errno;
  z.fd = -1;
  if (err == 0 && std::rename(z.tmp.c_str(), z.target.c_str()) != 0) err = errno;
  if (err != 0) throw zip_io_error(z.target.string(), err);
  z.committed = true;
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

std::uint16_t zip_get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t zip_get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(zip_get16(p)) |
         (static_cast<std::uint32_t>(zip_get16(p + 2)) << 16);
}
std::uint64_t zip_get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(zip_get32(p)) |
         (static_cast<std::uint64_t>(zip_get32(p + 4)) << 32);
}

// An entry to unpack in blocks, from its central record.
struct ZipBlockedEntry {
  std::uint64_t data = 0;  // where its deflated data begins
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t block_raw = 0;
  std::vector<std::uint32_t> blocks;  // deflated sizes
};

std::string zip_read_at(const ZipSourceFile& src, std::uint64_t offset, std::size_t len) {
  std::string out(len, '\0');
  zip_read_exact(src, out.data(), len, offset);
  return out;
}

// The central records of `zip`, read from its end record (ZIP64 when it has one).
std::string zip_central_directory(const ZipSourceFile& src, std::uint64_t file_size) {
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, 65557));
  const std::string end = zip_read_at(src, file_size - tail, tail);
  const auto* e = reinterpret_cast<const unsigned char*>(end.data());
  std::size_t at = std::string::npos;
  for (std::size_t i = tail >= 22 ? tail - 22 + 1 : 0; i-- > 0;) {
    if (zip_get32(e + i) == 0x06054b50) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) throw AppError::archive("ZIP end record missing");
  std::uint64_t cd_size = zip_get32(e + at + 12);
  std::uint64_t cd_offset = zip_get32(e + at + 16);
  if ((cd_size == kZip32Max || cd_offset == kZip32Max || zip_get16(e + at + 10) == 0xFFFF) &&
      at >= 20 && zip_get32(e + at - 20) == 0x07064b50) {
    const std::string z64 = zip_read_at(src, zip_get64(e + at - 20 + 8), 56);
    const auto* z = reinterpret_cast<const unsigned char*>(z64.data());
    if (zip_get32(z) != 0x06064b50) throw AppError::archive("ZIP64 end record missing");
    cd_size = zip_get64(z + 40);
    cd_offset = zip_get64(z + 48);
  }
  if (cd_offset > file_size || cd_size > file_size - cd_offset) {
    throw AppError::archive("ZIP central directory out of bounds");
  }
  return zip_read_at(src, cd_offset, static_cast<std::size_t>(cd_size));
}

// The last central record named `name`, when it lists its blocks.
std::optional<ZipBlockedEntry> zip_find_blocked(const ZipSourceFile& src, std::uint64_t file_size,
                                                std::string_view name) {
  const std::string cd = zip_central_directory(src, file_size);
  const auto* p = reinterpret_cast<const unsigned char*>(cd.data());
  std::optional<ZipBlockedEntry> found;
  std::optional<std::uint64_t> local;
  for (std::size_t at = 0; at + 46 <= cd.size();) {
    if (zip_get32(p + at) != 0x02014b50) throw AppError::archive("ZIP central record invalid");
    const std::uint16_t method = zip_get16(p + at + 10);
    const std::size_t name_len = zip_get16(p + at + 28);
    const std::size_t extra_len = zip_get16(p + at + 30);
    const std::size_t comment_len = zip_get16(p + at + 32);
    const std::size_t next = at + 46 + name_len + extra_len + comment_len;
    if (next > cd.size()) throw AppError::archive("ZIP central record invalid");
    if (std::string_view(cd.data() + at + 46, name_len) == name) {
      found.reset();
      local.reset();
      ZipBlockedEntry entry;
      entry.crc = zip_get32(p + at + 16);
      std::uint64_t csize = zip_get32(p + at + 20);
      entry.size = zip_get32(p + at + 24);
      std::uint64_t offset = zip_get32(p + at + 42);
      bool listed = false;
      for (std::size_t x = at + 46 + name_len; x + 4 <= at + 46 + name_len + extra_len;) {
        const std::uint16_t id = zip_get16(p + x);
        const std::size_t len = zip_get16(p + x + 2);
        const unsigned char* d = p + x + 4;
        if (x + 4 + len > at + 46 + name_len + extra_len) break;
        if (id == 0x0001) {
          std::size_t k = 0;
          if (entry.size == kZip32Max && k + 8 <= len) entry.size = zip_get64(d + k), k += 8;
          if (csize == kZip32Max && k + 8 <= len) csize = zip_get64(d + k), k += 8;
          if (offset == kZip32Max && k + 8 <= len) offset = zip_get64(d + k), k += 8;
        } else if (id == kZipBlockTable && len >= 8 && len % 4 == 0) {
          entry.block_raw = zip_get32(d);
          for (std::size_t k = 4; k < len; k += 4) entry.blocks.push_back(zip_get32(d + k));
          listed = true;
        }
        x += 4 + len;
      }
      std::uint64_t listed_csize = 0;
      for (const std::uint32_t b : entry.blocks) listed_csize += b;
      // A deflated block is never much larger than its raw bytes.
      const bool bounded = std::all_of(entry.blocks.begin(), entry.blocks.end(),
                                       [&](auto b) { return b <= 2ull * entry.block_raw + 4096; });
      if (listed && method == kZipDeflated && entry.block_raw > 0 &&
          entry.block_raw <= kZipMaxListedBlock && bounded && listed_csize == csize &&
          entry.size > static_cast<std::uint64_t>(entry.blocks.size() - 1) * entry.block_raw &&
          entry.size <= static_cast<std::uint64_t>(entry.blocks.size()) * entry.block_raw) {
        found = std::move(entry);
        local = offset;
      }
    }
    at = next;
  }
  if (!found) return std::nullopt;
  const std::string header = zip_read_at(src, *local, 30);
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  if (zip_get32(h) != 0x04034b50) throw AppError::archive("ZIP local header invalid");
  found->data = *local + 30 + zip_get16(h + 26) + zip_get16(h + 28);
  return found;
}

// A ZIP to read must be a regular file: a FIFO or a device opened for reading would hold
// the caller until someone writes to it, so none is waited on. Looked at before opening, and
// the descriptor again, as the path may change in between.
struct stat zip_open_regular(const std::filesystem::path& zip, ZipSourceFile& src) {
  src.path = zip.string();
  struct stat st {};
  if (::stat(zip.c_str(), &st) != 0) throw zip_io_error(src.path, errno);
  if (!S_ISREG(st.st_mode)) throw AppError::archive("not a regular file");
  src.fd = ::open(zip.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (src.fd < 0) throw zip_io_error(src.path, errno);
  if (::fstat(src.fd, &st) != 0) throw zip_io_error(src.path, errno);
  if (!S_ISREG(st.st_mode)) throw AppError::archive("not a regular file");
  return st;
}

struct ZipDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::vector<ZipListed> zip_listing(const std::filesystem::path& zip) {
  ZipSourceFile src;
  const struct stat st = zip_open_regular(zip, src);
  const std::string cd = zip_central_directory(src, static_cast<std::uint64_t>(st.st_size));
  const auto* p = reinterpret_cast<const unsigned char*>(cd.data());
  std::vector<ZipListed> out;
  for (std::size_t at = 0; at + 46 <= cd.size();) {
    if (zip_get32(p + at) != 0x02014b50) throw AppError::archive("ZIP central record invalid");
    const std::size_t name_len = zip_get16(p + at + 28);
    const std::size_t extra_len = zip_get16(p + at + 30);
    const std::size_t comment_len = zip_get16(p + at + 32);
    const std::size_t next = at + 46 + name_len + extra_len + comment_len;
    if (next > cd.size()) throw AppError::archive("ZIP central record invalid");
    ZipListed entry;
    entry.name.assign(cd.data() + at + 46, name_len);
    entry.packed = zip_get32(p + at + 20);
    entry.unpacked = zip_get32(p + at + 24);
    for (std::size_t x = at + 46 + name_len; x + 4 <= at + 46 + name_len + extra_len;) {
      const std::uint16_t id = zip_get16(p + x);
      const std::size_t len = zip_get16(p + x + 2);
      if (x + 4 + len > at + 46 + name_len + extra_len) break;
      if (id == 0x0001) {
        const unsigned char* d = p + x + 4;
        std::size_t k = 0;
        if (entry.unpacked == kZip32Max && k + 8 <= len) entry.unpacked = zip_get64(d + k), k += 8;
        if (entry.packed == kZip32Max && k + 8 <= len) entry.packed = zip_get64(d + k), k += 8;
      }
      x += 4 + len;
    }
    out.push_back(std::move(entry));
    at = next;
  }
  return out;
}

bool unzip_in_blocks(const std::filesystem::path& zip, std::string_view name,
                     const std::filesystem::path& dest, std::uint64_t max_size) {
  ZipSourceFile src;
  const struct stat st = zip_open_regular(zip, src);
  const auto found = zip_find_blocked(src, static_cast<std::uint64_t>(st.st_size), name);
  if (!found) return false;
  const ZipBlockedEntry& entry = *found;
  if (entry.size > max_size) throw AppError::archive("entry larger than allowed");
  std::vector<std::uint64_t> starts(entry.blocks.size() + 1, entry.data);
  for (std::size_t i = 0; i < entry.blocks.size(); ++i) starts[i + 1] = starts[i] + entry.blocks[i];
  if (starts.back() > static_cast<std::uint64_t>(st.st_size)) {
    throw AppError::archive("ZIP entry data out of bounds");
  }
  ZipSourceFile out;
  out.path = dest.string();
  out.fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out.fd < 0) throw zip_io_error(out.path, errno);
  if (::ftruncate(out.fd, static_cast<off_t>(entry.size)) != 0) {
    throw zip_io_error(out.path, errno);
  }
  // Each block inflates on its own: one that is not the last ends on a byte boundary and
  // is closed here by an empty final block, so it inflates to exactly its raw size.
  std::vector<std::uint32_t> crcs(entry.blocks.size());
  std::vector<std::exception_ptr> errors(entry.blocks.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    std::unique_ptr<libdeflate_decompressor, ZipDecompressorFree> d(
        libdeflate_alloc_decompressor());
    std::string in, raw;
    for (std::size_t i = next++; i < entry.blocks.size(); i = next++) {
      try {
        if (!d) throw AppError::archive("inflate init failed");
        const bool last = i + 1 == entry.blocks.size();
        const std::uint64_t raw_at = static_cast<std::uint64_t>(i) * entry.block_raw;
        const auto raw_len =
            static_cast<std::size_t>(std::min<std::uint64_t>(entry.block_raw, entry.size - raw_at));
        in.resize(entry.blocks[i]);
        zip_read_exact(src, in.data(), in.size(), starts[i]);
        if (!last) in.append("\x03\x00", 2);
        raw.resize(raw_len);
        std::size_t used = 0;
        const auto rc = libdeflate_deflate_decompress_ex(d.get(), in.data(), in.size(), raw.data(),
                                                         raw.size(), &used, nullptr);
        if (rc != LIBDEFLATE_SUCCESS || used != in.size()) {
          throw AppError::archive(fmt::format("block {} does not inflate", i));
        }
        crcs[i] = zip_crc(raw.data(), raw.size());
        for (std::size_t done = 0; done < raw.size();) {
          const ssize_t n = ::pwrite(out.fd, raw.data() + done, raw.size() - done,
                                     static_cast<off_t>(raw_at + done));
          if (n < 0) {
            if (errno == EINTR) continue;
            throw zip_io_error(out.path, errno);
          }
          done += static_cast<std::size_t>(n);
        }
        // The disk starts on the block at once; the caller's flush finds little left.
        ::sync_file_range(out.fd, static_cast<off_t>(raw_at), static_cast<off_t>(raw.size()),
                          SYNC_FILE_RANGE_WRITE);
      } catch (...) {
        errors[i] = std::current_exception();
        next = entry.blocks.size();
      }
    }
  };
  std::vector<std::thread> workers;
  const unsigned threads =
      std::min<unsigned>(util::usable_cores(8), static_cast<unsigned>(entry.blocks.size()));
  for (unsigned k = 0; k < threads; ++k) workers.emplace_back(work);
  for (auto& w : workers) w.join();
  for (const auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < crcs.size(); ++i) {
    const std::uint64_t raw_at = static_cast<std::uint64_t>(i) * entry.block_raw;
    const auto raw_len = std::min<std::uint64_t>(entry.block_raw, entry.size - raw_at);
    crc = static_cast<std::uint32_t>(::crc32_combine(crc, crcs[i], static_cast<z_off_t>(raw_len)));
  }
  if (crc != entry.crc) throw AppError::archive("CRC mismatch");
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) throw zip_io_error(out.path, errno);
  return true;
}

}  // namespace tovanel::util
