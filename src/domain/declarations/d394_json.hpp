#pragma once
// The wire form of the D394 figures (`compute_d394`) and of the cash-register months the
// submission carries back.

#include "db/declarations/d394_data.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(D394PartnerGroup, partner_cui, partner_name, vat_category, vat_rate,
                    invoice_count, base, vat, art331_code, vat_registered, cash_vat)
TOVANEL_JSON_RECORD(D394InvoiceSeries, series, first, last)
TOVANEL_JSON_RECORD(D394CashRegisterRate, cota, baza, tva)
TOVANEL_JSON_RECORD(D394CashRegisterMonth, luna, registers, z_reports, receipts, rates)
TOVANEL_JSON_RECORD(D394CashRegister, z_reports, receipts, rates, months)
TOVANEL_JSON_RECORD(D394Data, company_cui, period_from, period_to, partners, total_base, total_vat,
                    invoice_count, declared_sales_invoice_count, purchase_partners,
                    total_purchase_base, total_purchase_vat, purchase_invoice_count,
                    purchase_unparsed_count, invoice_series, cash_register)
}  // namespace tovanel::db
