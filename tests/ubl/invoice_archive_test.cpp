#include "ubl/invoice_archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.hpp"

namespace tovanel::ubl {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A ZIP in memory, deflated, with the entries in the given order.
std::string zip(const Entries& entries) {
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_zip(a.get());
  archive_write_zip_set_compression_deflate(a.get());
  archive_write_set_bytes_in_last_block(a.get(), 1);
  std::string out;
  archive_write_open2(
      a.get(), &out, nullptr,
      [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr, nullptr);
  for (const auto& [name, data] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a.get(), e);
    archive_write_data(a.get(), data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a.get());
  return out;
}

class InvoiceArchive : public ::testing::Test {
 protected:
  InvoiceArchive() { log::install(log::Filter::default_filter(), {sink}); }
  ~InvoiceArchive() override { log::install(log::Filter::default_filter(), {}); }

  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& r : sink->records()) out.push_back(r.message);
    return out;
  }

  std::shared_ptr<log::MemorySink> sink = std::make_shared<log::MemorySink>();
};

TEST_F(InvoiceArchive, PicksTheFirstInvoiceEntry) {
  struct Case {
    Entries entries;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"123.xml", "<Invoice/>"}, {"semnatura_123.xml", "<Sig/>"}}, "<Invoice/>"},
      {{{"semnatura_123.xml", "<Sig/>"}, {"123.xml", "<Invoice/>"}}, "<Invoice/>"},
      {{{"semnatura_123.xml", "<Sig/>"}}, std::nullopt},
      {{{"a/semnatura/x.xml", "<Sig/>"}, {"FACTURA.XML", "<Upper/>"}}, std::nullopt},
      {{{"readme.txt", "x"}, {".xml", "<Bare/>"}}, "<Bare/>"},
      {{{"1.xml", "<One/>"}, {"2.xml", "<Two/>"}}, "<One/>"},
      {{{"empty.xml", ""}}, ""},
      // Entry names are never paths: a traversal name is just a name.
      {{{"../../etc/evil.xml", "<Named/>"}}, "<Named/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries.front().first);
    EXPECT_EQ(read_anaf_zip(zip(c.entries)), c.expected);
  }
  EXPECT_TRUE(warnings().empty());
}

TEST_F(InvoiceArchive, NotAnArchiveGivesNothingSilently) {
  EXPECT_FALSE(read_anaf_zip(""));
  EXPECT_FALSE(read_anaf_zip("<Invoice/>"));
  const std::string whole = zip({{"1.xml", "<One/>"}});
  EXPECT_FALSE(read_anaf_zip(whole.substr(0, whole.size() - 30)));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(InvoiceArchive, DecompressedSizeIsCappedAtFiftyMebibytes) {
  const std::string at_cap(kArchiveXmlCap, 'a');
  const auto exact = read_anaf_zip(zip({{"big.xml", at_cap}}));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), kArchiveXmlCap);
  EXPECT_TRUE(warnings().empty());

  const auto got = read_anaf_zip(zip({{"bomb.xml", at_cap + "a"}, {"next.xml", "<Next/>"}}));
  EXPECT_EQ(got, "<Next/>");
  EXPECT_EQ(warnings(),
            std::vector<std::string>{
                "ZIP XML entry exceeds 50 MiB decompressed cap — skipping (possible zip bomb)"});
}

TEST_F(InvoiceArchive, DamagedEntryIsSkippedForTheNextOne) {
  std::string data;
  for (int i = 0; i < 4000; ++i) data += std::to_string(i * 7919 % 10007) + ",";
  std::string bytes = zip({{"first.xml", data}, {"second.xml", "<Second/>"}});
  // Scramble the first entry's deflated data, after its 30-byte local header and name.
  for (std::size_t i = 30 + 9 + 20; i < 30 + 9 + 400; ++i) bytes[i] = static_cast<char>(0xFF);
  EXPECT_EQ(read_anaf_zip(bytes), "<Second/>");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "ZIP XML entry read failed — skipping");
}

}  // namespace
}  // namespace tovanel::ubl
