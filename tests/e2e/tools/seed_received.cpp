// Files received e-invoices into a running program's database the way the SPV
// synchronisation does, for browser tests that need supplier invoices without the
// authority: one authority archive (ZIP) per message. The authority delivers a company only
// the invoices addressed to it, so each invoice is filed addressed to the company.
//
//   tovanel_seed_received DATA_DB ARCHIVE_ROOT COMPANY_ID COMPANY_CUI MESSAGE_ID ZIP ...
//
// Prints one line per message: its message id and the outcome (and the new row's id).

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/payments/received_import.hpp"
#include "db/pool/pool.hpp"
#include "support/zip_fixture.hpp"
#include "ubl/invoice_archive.hpp"

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 5) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: %s DATA_DB ARCHIVE_ROOT COMPANY_ID COMPANY_CUI (MESSAGE_ID ZIP)...\n",
                 argv[0]);
    return 2;
  }
  auto pool = tovanel::db::Pool::open(std::filesystem::path(argv[1]));
  int failures = 0;
  for (int i = 5; i + 1 < argc; i += 2) {
    std::ifstream in(argv[i + 1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const auto xml = tovanel::ubl::read_anaf_zip(bytes))
      bytes = tovanel::testing::message_zip(tovanel::testing::addressed_to(*xml, argv[4]));
    tovanel::ReceivedMessage message{argv[i], std::nullopt, "202601011200"};
    const auto result =
        tovanel::import_received_archive(*pool, argv[2], argv[3], argv[4], message, bytes);
    const bool imported = result.outcome == tovanel::ReceivedImportOutcome::Imported;
    if (!imported) ++failures;
    std::printf("%s %s %s\n", argv[i], imported ? "imported" : "refused",
                result.received_invoice_id.value_or(result.error).c_str());
  }
  return failures == 0 ? 0 : 1;
}
