#include "commands/declarations/saft.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "commands/declarations/preview_pages.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/companies/companies.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/saft/saft.hpp"
#include "ipc/json_text.hpp"
#include "state/app.hpp"
#include "state/session_serial.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/uuid.hpp"

namespace tovanel {

TOVANEL_JSON_RECORD(PreviewDocument, preview_id, page_count, byte_count, complete)
TOVANEL_JSON_RECORD(PreviewPage, preview_id, page, page_count, byte_count, text, complete)
TOVANEL_JSON_RECORD(PreviewHit, page, matches)

namespace {

constexpr std::string_view kSaftTarget = "zelvoran_desktop_lib::commands::saft";
// The size up to which the screen opens a preview whole in its XML editor.
constexpr std::int64_t kSaftEditorBytes = 4 * 1024 * 1024;

struct SaftOfficialParams {
  std::string company_id;
  std::int32_t year = 0;
  std::optional<std::int32_t> month;
  std::optional<std::int32_t> quarter;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(SaftOfficialParams, company_id, year, month, quarter, dest_path)

struct PreviewSaftArgs {
  SaftOfficialParams params;
};
TOVANEL_JSON_RECORD(PreviewSaftArgs, params)

struct SaftPageArgs {
  std::string preview_id;
  std::int64_t page = 0;
};
TOVANEL_JSON_RECORD(SaftPageArgs, preview_id, page)

struct SaftPreviewArgs {
  std::string preview_id;
};
TOVANEL_JSON_RECORD(SaftPreviewArgs, preview_id)

struct SaftSearchArgs {
  std::string preview_id;
  std::string text;
  std::int64_t from_page = 1;
};
TOVANEL_JSON_RECORD(SaftSearchArgs, preview_id, text, from_page)

struct ExportSaftArgs {
  SaftOfficialParams params;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(ExportSaftArgs, params, skip_duk_override)

struct SaftParams {
  std::string company_id;
  std::int32_t year = 0;
  std::optional<std::int32_t> month;
};
TOVANEL_JSON_RECORD(SaftParams, company_id, year, month)

struct SimpleSaftArgs {
  SaftParams params;
};
TOVANEL_JSON_RECORD(SimpleSaftArgs, params)

// A page is a megabyte of text: written straight as the tree would write it, where building
// and writing the tree copied it over and over.
JsonText page_answer(const PreviewPage& p) {
  JsonTextWriter w;
  w.begin_object();
  w.key("previewId");
  w.string(p.preview_id);
  w.key("page");
  w.integer(p.page);
  w.key("pageCount");
  w.integer(p.page_count);
  w.key("byteCount");
  w.integer(p.byte_count);
  w.key("text");
  w.string(p.text);
  w.key("complete");
  w.boolean(p.complete);
  w.end_object();
  if (!w.ok()) return JsonText::of_tree(util::encode_json(p));
  return JsonText::written(w.take());
}

domain::SaftPeriod saft_period_of(const SaftOfficialParams& p) {
  return domain::saft_period_bounds(p.year, p.month, p.quarter);
}

// A month or a quarter has its journal brought up to date first; a year shows the ledger
// as it stands.
void saft_prepare(const AppState& state, const SaftOfficialParams& p,
                  const domain::SaftPeriod& period) {
  if (period.kind != domain::SaftKind::Year)
    domain::prepare_saft_export(state.pool(), p.company_id, period.first, period.last);
}

std::string preview_saft_official_xml(const AppState& state, const PreviewSaftArgs& a) {
  const auto period = saft_period_of(a.params);
  const db::Company company = db::fetch_company(state.pool(), a.params.company_id);
  saft_prepare(state, a.params, period);
  return domain::saft_audit_text(state.pool(), company, period);
}

// The same document written to a temporary file instead, for a screen to read a page at a
// time: a quarter of a large company is far more than one answer can carry. A file the
// screen opens whole in its editor is answered once written; a larger one as soon as its
// first page is, the rest following while the screen shows it. The answer is the first page.
JsonText preview_saft_official_file(App& app, const AppState& state, const PreviewSaftArgs& a) {
  const auto period = saft_period_of(a.params);
  const db::Company company = db::fetch_company(state.pool(), a.params.company_id);
  saft_prepare(state, a.params, period);
  // The writer keeps a share of the program, as this command does, so a restore or a wipe
  // waits for it; once one has begun, the file is written here whole.
  auto share = app.maintenance().try_hold();
  const auto write = [pool = state.pool_handle(), company, period](
                         const std::filesystem::path& file, const PreviewGrowth& grown) {
    domain::write_saft_audit_file(*pool, company, period, file, grown);
  };
  const PreviewDocument doc =
      share ? publish_streamed_preview(
                  "d406-preview-",
                  [write, held = std::make_shared<MaintenanceLock::Hold>(std::move(*share))](
                      const std::filesystem::path& file, const PreviewGrowth& grown) {
                    write(file, grown);
                  },
                  kSaftEditorBytes)
            : publish_paged_preview("d406-preview-",
                                    [&](const std::filesystem::path& file) { write(file, {}); });
  if (doc.page_count == 0) return page_answer({doc.preview_id, 0, 0, 0, {}, true});
  return page_answer(read_preview_page(doc.preview_id, 1));
}

JsonText preview_saft_official_page(const SaftPageArgs& a) {
  return page_answer(read_preview_page(a.preview_id, a.page));
}

PreviewDocument wait_saft_official_preview(const SaftPreviewArgs& a) {
  return finished_preview(a.preview_id);
}

PreviewHit search_saft_official_preview(const SaftSearchArgs& a) {
  return search_preview_pages(a.preview_id, a.text, a.from_page);
}

domain::ExportResult export_saft_official(const AppState& state, const ExportSaftArgs& a) {
  const SaftOfficialParams& p = a.params;
  util::validate_export_path(p.dest_path);
  const auto period = saft_period_of(p);
  const db::Company company = db::fetch_company(state.pool(), p.company_id);
  const domain::ExportTurn turn(p.company_id);
  saft_prepare(state, p, period);
  domain::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = domain::DeclKind::D406;
  request.kind = "SAFT";
  if (period.kind == domain::SaftKind::Year) {
    request.period = period.first.substr(0, 4);
  } else {
    request.months = domain::saft_period_months(period);
    request.period = request.months.front();
    if (period.kind == domain::SaftKind::Quarter) request.last_period = request.months.back();
  }
  request.dest_path = p.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  domain::ExportResult r = domain::export_declaration_file(
      state.pool(), domain::installed_duk_kit(), request,
      [&](const std::filesystem::path& staged, auto&) {
        domain::write_saft_audit_file(state.pool(), company, period, staged);
      });
  for (const auto& issue : r.issues)
    if (issue.code == "FILING")
      log::warn(kSaftTarget, "D406 export: filing not recorded", {{"error", issue.message}});
  return r;
}

std::string export_saft_d406(const AppState& state, const SimpleSaftArgs& a) {
  return domain::build_simple_d406_xml(state.pool(), a.params.company_id, a.params.year,
                                       a.params.month);
}

}  // namespace

void register_saft_commands(CommandRegistry& registry) {
  registry.add("preview_saft_official_xml", preview_saft_official_xml);
  registry.add("preview_saft_official_file", preview_saft_official_file);
  registry.add("preview_saft_official_page", preview_saft_official_page);
  registry.add("wait_saft_official_preview", wait_saft_official_preview);
  registry.add("search_saft_official_preview", search_saft_official_preview);
  registry.add("export_saft_official", export_saft_official);
  registry.add("export_saft_d406", export_saft_d406);
}

// ---- documents read a page at a time (commands/declarations/preview_pages.hpp) ----------
namespace {

constexpr std::string_view kPreviewTarget = "zelvoran_desktop_lib::commands::preview";
constexpr std::string_view kPreviewGone =
    "Previzualizarea cerută nu mai este disponibilă — generați-o din nou.";
constexpr std::string_view kPreviewNoSuchPage =
    "Pagina {} nu există: previzualizarea are {} pagini.";
constexpr std::string_view kPreviewNoTerm = "Introduceți textul căutat.";

class PreviewFd {
 public:
  explicit PreviewFd(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {
    if (fd_ < 0) throw util::io_error(path, errno);
  }
  PreviewFd(const PreviewFd&) = delete;
  PreviewFd& operator=(const PreviewFd&) = delete;
  ~PreviewFd() { ::close(fd_); }
  // Reads up to `n` bytes at `at` into `out`: how many came (fewer only at the end).
  std::size_t read_at(char* out, std::size_t n, std::int64_t at,
                      const std::filesystem::path& path) const {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r =
          ::pread(fd_, out + got, n - got, static_cast<off_t>(at + static_cast<std::int64_t>(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw util::io_error(path, errno);
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

 private:
  int fd_;
};

// The file of one document and where its pages begin, known as far as the file is written;
// the file goes with the last holder.
struct PreviewFile {
  std::string id;
  std::filesystem::path path;
  std::int64_t page_bytes = kPreviewPageBytes;
  std::uint64_t session = 0;           // the session that made it (state/session_serial.hpp)
  std::atomic<bool> abandoned{false};  // another document took its place: its writing stops

  mutable std::mutex lock;
  mutable std::condition_variable grew;  // a page more, or the end
  std::vector<std::int64_t> starts{0};   // the first byte of each page begun
  std::int64_t written = 0;              // bytes in the file so far
  std::int64_t at_least = 0;             // bytes the whole file will have at least
  std::int64_t size = 0;                 // once ended
  bool ended = false;
  std::exception_ptr error;  // why the writing ended short

  PreviewFile() = default;
  PreviewFile(const PreviewFile&) = delete;
  PreviewFile& operator=(const PreviewFile&) = delete;
  ~PreviewFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) log::warn(kPreviewTarget, "preview file not removed", {{"error", ec.message()}});
  }

  // Under the lock: the pages whose end is known.
  std::int64_t whole_pages() const {
    const auto begun = static_cast<std::int64_t>(starts.size());
    return ended ? begun : begun - 1;
  }
  PreviewDocument answer() const { return {id, whole_pages(), ended ? size : written, ended}; }
};

// Under the document's lock, over the `available` bytes written (the whole file once
// `ended`): pages of at most `page_bytes`, each ending after its last line break, else before
// the last character that begins in it, else (one byte of a broken character) at the page's
// size. A page's end is settled once a byte after its largest size is written.
void index_preview_pages(PreviewFile& doc, const PreviewFd& fd, std::int64_t available,
                         bool ended) {
  std::vector<char> window;
  for (;;) {
    const std::int64_t start = doc.starts.back();
    if (!ended && available <= start + doc.page_bytes) return;
    window.resize(static_cast<std::size_t>(doc.page_bytes));
    const std::size_t got = fd.read_at(window.data(), window.size(), start, doc.path);
    if (static_cast<std::int64_t>(got) < doc.page_bytes) {
      doc.size = start + static_cast<std::int64_t>(got);
      break;
    }
    std::size_t cut = window.size();
    if (const void* nl = ::memrchr(window.data(), '\n', window.size()))
      cut = static_cast<std::size_t>(static_cast<const char*>(nl) - window.data()) + 1;
    else {
      // The last character that begins in the window goes to the next page when it does
      // not end in this one.
      std::size_t lead = window.size() - 1;
      while (lead > 0 && (static_cast<unsigned char>(window[lead]) & 0xC0) == 0x80) --lead;
      const auto b = static_cast<unsigned char>(window[lead]);
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (lead > 0 && lead + length > window.size()) cut = lead;
    }
    // A file that ends exactly on a page boundary has no empty last page.
    if (cut == window.size() && available == start + doc.page_bytes) {
      doc.size = available;
      break;
    }
    doc.starts.push_back(start + static_cast<std::int64_t>(cut));
  }
  if (doc.size == 0) doc.starts.clear();
}

struct CurrentPreview {
  std::mutex lock;
  std::shared_ptr<PreviewFile> doc;         // released at exit, which removes its file
  std::set<std::filesystem::path> writing;  // files of previews being written now
  std::set<PreviewFile*> writers;           // documents written on a thread of their own
  std::size_t releasing = 0;                // documents let go of on a thread of their own
  std::condition_variable writer_ended;

  // A writer still running at exit stops at its next bytes and is waited for, as is the
  // removal of a document let go of.
  ~CurrentPreview() { stop_writers(); }
  void stop_writers() {
    std::unique_lock guard(lock);
    for (PreviewFile* d : writers) d->abandoned = true;
    writer_ended.wait(guard, [&] { return writers.empty() && releasing == 0; });
  }
};

CurrentPreview& current_preview() {
  static CurrentPreview c;
  return c;
}

// Files of ours a program that did not end left behind: neither the current one nor one
// being written nor `kept`, all of them when `prefix` is empty. Under the lock.
std::size_t remove_preview_leftovers(const std::filesystem::path& dir, std::string_view prefix,
                                     const PreviewFile* kept = nullptr) {
  const CurrentPreview& c = current_preview();
  std::size_t removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || (c.doc && entry.path() == c.doc->path) ||
        (kept && entry.path() == kept->path) || c.writing.contains(entry.path()))
      continue;
    std::error_code rm;
    removed += std::filesystem::remove_all(entry.path(), rm) > 0 ? 1 : 0;
  }
  return removed;
}

// A new document's private file, named `prefix`, its id and ".xml" in the temp folder, marked
// as being written.
std::shared_ptr<PreviewFile> begin_preview(std::string_view prefix, std::int64_t page_bytes) {
  const std::filesystem::path dir = temp_dir();
  if (auto ec = make_private_dir(dir)) throw util::io_error(dir, ec);
  auto doc = std::make_shared<PreviewFile>();
  doc->id = util::uuid_v4();
  doc->session = session_serial();
  doc->page_bytes = page_bytes;
  const std::filesystem::path path = dir / fmt::format("{}{}.xml", prefix, doc->id);
  if (auto ec = make_private_file(path)) throw util::io_error(path, ec);
  doc->path = path;  // from here on the file goes with the document
  std::lock_guard guard(current_preview().lock);
  current_preview().writing.insert(path);
  return doc;
}

// Has `write` fill the document's file, its pages known as they are written, and marks its
// end, with the error that ended it short.
void write_preview(PreviewFile& doc, const PreviewWrite& write) {
  std::exception_ptr error;
  try {
    const PreviewFd fd(doc.path);
    write(doc.path, [&](std::uint64_t written, std::uint64_t at_least) {
      if (doc.abandoned) throw AppError::validation(std::string(kPreviewGone));
      {
        std::lock_guard guard(doc.lock);
        doc.at_least = std::max(doc.at_least, static_cast<std::int64_t>(at_least));
        if (static_cast<std::int64_t>(written) > doc.written) {
          doc.written = static_cast<std::int64_t>(written);
          index_preview_pages(doc, fd, doc.written, false);
        }
      }
      doc.grew.notify_all();
    });
    std::lock_guard guard(doc.lock);
    doc.written = static_cast<std::int64_t>(std::filesystem::file_size(doc.path));
    index_preview_pages(doc, fd, doc.written, true);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard guard(doc.lock);
    doc.error = error;
    doc.ended = true;
  }
  doc.grew.notify_all();
  std::lock_guard guard(current_preview().lock);
  current_preview().writing.erase(doc.path);
}

// Lets go of a document that is no longer current; a large one on a thread of its own:
// removing the file of a quarter's preview (hundreds of megabytes) takes tens of
// milliseconds, which the answer that replaced it need not wait for. Here when no thread
// can be had.
void release_preview(std::shared_ptr<PreviewFile> doc) {
  constexpr std::int64_t kReleasedApartBytes = std::int64_t{64} << 20;
  if (!doc) return;
  {
    std::lock_guard guard(doc->lock);
    if (doc->written <= kReleasedApartBytes) return;
  }
  CurrentPreview& c = current_preview();
  {
    std::lock_guard guard(c.lock);
    ++c.releasing;
  }
  const auto released = [&c] {
    {
      std::lock_guard guard(c.lock);
      --c.releasing;
    }
    c.writer_ended.notify_all();
  };
  try {
    std::thread([doc = std::move(doc), released]() mutable {
      doc.reset();
      released();
    }).detach();
  } catch (const std::system_error&) {
    doc.reset();
    released();
  }
}

// Makes `doc` the current document; the one before stops being written and goes (with its
// file) with its last holder, not here.
void make_current(std::shared_ptr<PreviewFile> doc, std::string_view prefix) {
  std::shared_ptr<PreviewFile> before;
  {
    std::lock_guard guard(current_preview().lock);
    before = std::exchange(current_preview().doc, std::move(doc));
    if (before) before->abandoned = true;
    remove_preview_leftovers(temp_dir(), prefix, before.get());
  }
  release_preview(std::move(before));
}

}  // namespace

PreviewDocument publish_paged_preview(
    std::string_view prefix, const std::function<void(const std::filesystem::path&)>& write,
    std::int64_t page_bytes) {
  auto doc = begin_preview(prefix, page_bytes);
  write_preview(*doc,
                [&](const std::filesystem::path& file, const PreviewGrowth&) { write(file); });
  if (doc->error) std::rethrow_exception(doc->error);
  const PreviewDocument out = doc->answer();
  make_current(std::move(doc), prefix);
  return out;
}

PreviewDocument publish_streamed_preview(std::string_view prefix, PreviewWrite write,
                                         std::int64_t whole_bytes, std::int64_t page_bytes) {
  auto doc = begin_preview(prefix, page_bytes);
  {
    std::lock_guard guard(current_preview().lock);
    current_preview().writers.insert(doc.get());
  }
  try {
    std::thread([doc, write = std::move(write)]() mutable {
      write_preview(*doc, write);
      write = nullptr;
      PreviewFile* const self = doc.get();
      doc.reset();  // the last holder removes the file, before the exit can be waited for
      CurrentPreview& c = current_preview();
      {
        std::lock_guard guard(c.lock);
        c.writers.erase(self);
      }
      c.writer_ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard guard(current_preview().lock);
      current_preview().writers.erase(doc.get());
      current_preview().writing.erase(doc->path);
    }
    throw;
  }
  PreviewDocument out;
  {
    std::unique_lock guard(doc->lock);
    doc->grew.wait(guard, [&] {
      return doc->ended || (doc->whole_pages() >= 1 && doc->at_least > whole_bytes);
    });
    if (doc->error) std::rethrow_exception(doc->error);
    out = doc->answer();
  }
  if (out.complete) {
    // A whole file is answered as one written here would be: its writer gone, with its hold.
    CurrentPreview& c = current_preview();
    std::unique_lock guard(c.lock);
    c.writer_ended.wait(guard, [&] { return !c.writers.contains(doc.get()); });
  }
  make_current(std::move(doc), prefix);
  return out;
}

namespace {

// The current document when it is the one asked for.
std::shared_ptr<PreviewFile> preview_of(std::string_view preview_id) {
  std::shared_ptr<PreviewFile> doc;
  {
    std::lock_guard guard(current_preview().lock);
    doc = current_preview().doc;
  }
  if (doc && doc->session != session_serial()) {
    // Made in a session that has ended: its id answers nobody, and its file goes.
    {
      std::lock_guard guard(current_preview().lock);
      if (current_preview().doc == doc) current_preview().doc.reset();
    }
    doc->abandoned = true;
    doc.reset();  // the last holder, outside the lock
  }
  if (!doc || preview_id != doc->id) throw AppError::validation(std::string(kPreviewGone));
  return doc;
}

// Waits until page `page` is written whole, or the whole document when `page` is 0, and
// checks it is there: how many pages are whole. The writing's failure is thrown here.
std::int64_t wait_for_page(const PreviewFile& doc, std::int64_t page) {
  std::unique_lock guard(doc.lock);
  doc.grew.wait(guard, [&] { return doc.ended || (page >= 1 && page <= doc.whole_pages()); });
  if (doc.error) std::rethrow_exception(doc.error);
  const std::int64_t count = doc.whole_pages();
  if (page < 0 || page > count)
    throw AppError::validation(fmt::format(fmt::runtime(kPreviewNoSuchPage), page, count));
  return count;
}

std::string page_text(const PreviewFile& doc, const PreviewFd& fd, std::int64_t page) {
  std::int64_t begin = 0, end = 0;
  {
    std::lock_guard guard(doc.lock);
    const auto begun = static_cast<std::int64_t>(doc.starts.size());
    begin = doc.starts[static_cast<std::size_t>(page - 1)];
    end = page < begun ? doc.starts[static_cast<std::size_t>(page)] : doc.size;
  }
  std::string text(static_cast<std::size_t>(end - begin), '\0');
  text.resize(fd.read_at(text.data(), text.size(), begin, doc.path));
  return text;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::int64_t count_matches(std::string_view text, std::string_view term) {
  std::int64_t n = 0;
  const auto same = [](char a, char b) { return lower_ascii(a) == lower_ascii(b); };
  for (auto at = text.begin();;) {
    at = std::search(at, text.end(), term.begin(), term.end(), same);
    if (at == text.end()) return n;
    ++n;
    at += static_cast<std::ptrdiff_t>(term.size());
  }
}

}  // namespace

PreviewPage read_preview_page(std::string_view preview_id, std::int64_t page) {
  const auto doc = preview_of(preview_id);
  if (page < 1) {
    std::lock_guard guard(doc->lock);
    throw AppError::validation(
        fmt::format(fmt::runtime(kPreviewNoSuchPage), page, doc->whole_pages()));
  }
  wait_for_page(*doc, page);
  const PreviewFd fd(doc->path);
  std::string text = page_text(*doc, fd, page);
  std::lock_guard guard(doc->lock);
  const PreviewDocument now = doc->answer();
  return {doc->id, page, now.page_count, now.byte_count, std::move(text), now.complete};
}

PreviewDocument finished_preview(std::string_view preview_id) {
  const auto doc = preview_of(preview_id);
  wait_for_page(*doc, 0);
  std::lock_guard guard(doc->lock);
  return doc->answer();
}

PreviewHit search_preview_pages(std::string_view preview_id, std::string_view term,
                                std::int64_t from_page) {
  if (term.empty()) throw AppError::validation(std::string(kPreviewNoTerm));
  const auto doc = preview_of(preview_id);
  const std::int64_t count = wait_for_page(*doc, 0);
  if (from_page < 1 || from_page > count)
    throw AppError::validation(fmt::format(fmt::runtime(kPreviewNoSuchPage), from_page, count));
  const PreviewFd fd(doc->path);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t page = (from_page - 1 + i) % count + 1;
    if (const auto n = count_matches(page_text(*doc, fd, page), term); n > 0) return {page, n};
  }
  return {};
}

void stop_preview_writers() { current_preview().stop_writers(); }

std::size_t remove_stale_previews() {
  std::lock_guard guard(current_preview().lock);
  return remove_preview_leftovers(temp_dir(), "");
}

void discard_previews() {
  std::shared_ptr<PreviewFile> before;
  // The wipe takes the books the writers read: they stop first.
  current_preview().stop_writers();
  {
    std::lock_guard guard(current_preview().lock);
    before = std::exchange(current_preview().doc, nullptr);
    // Files being written go too.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir(), ec)) {
      std::error_code rm;
      std::filesystem::remove_all(entry.path(), rm);
    }
  }
}

}  // namespace tovanel
