#pragma once
// The figures of a read invoice as every road that files one stores them: the inbox, the
// hand import and the re-read share this one mapping.

#include <optional>

#include "db/payments/received.hpp"
#include "ubl/received_reader.hpp"

namespace tovanel::ubl {

// The figures of a read invoice as stored, in its currency and in lei at `rate`.
db::ReceivedTotals received_totals_of(const ParsedReceivedInvoice& parsed,
                                      const std::optional<double>& rate);

}  // namespace tovanel::ubl
