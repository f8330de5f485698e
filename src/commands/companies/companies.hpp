#pragma once
// The company commands: the company records, the turnover ceilings and the two public
// look-ups (the VAT-payer register and VIES).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/companies/companies.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"

namespace tovanel {
class AppState;
class CommandRegistry;
}  // namespace tovanel

namespace tovanel::db {
TOVANEL_JSON_RECORD(Company, id, cui, legal_name, trade_name, registry_number, vat_payer, cash_vat,
                    address, city, county, postal_code, country, email, phone, contact_person, iban,
                    bank_name, is_active, spv_enabled, tax_regime, invoice_series,
                    last_invoice_number, logo_path, created_at, updated_at, vat_period)
}  // namespace tovanel::db

namespace tovanel {

struct CreateCompanyInput {
  std::string cui;
  std::string legal_name;
  std::optional<std::string> trade_name;
  std::optional<std::string> registry_number;
  std::optional<bool> vat_payer;
  std::string address;
  std::string city;
  std::string county;
  std::optional<std::string> postal_code;
  std::optional<std::string> country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> contact_person;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::optional<std::string> invoice_series;
  std::optional<std::string> tax_regime;
  // The number the next invoice takes, as typed ("1", "0001"); absent keeps the counter.
  std::optional<std::string> next_invoice_number;
};
TOVANEL_JSON_RECORD(CreateCompanyInput, cui, legal_name, trade_name, registry_number, vat_payer,
                    address, city, county, postal_code, country, email, phone, contact_person, iban,
                    bank_name, invoice_series, tax_regime, next_invoice_number)

struct UpdateCompanyInput {
  std::optional<std::string> legal_name;
  std::optional<std::string> trade_name;
  std::optional<std::string> registry_number;
  std::optional<bool> vat_payer;
  std::optional<bool> cash_vat;
  std::optional<std::string> address;
  std::optional<std::string> city;
  std::optional<std::string> county;
  std::optional<std::string> postal_code;
  std::optional<std::string> country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> contact_person;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::optional<bool> is_active;
  std::optional<bool> spv_enabled;
  std::optional<std::string> tax_regime;
  std::optional<std::string> invoice_series;
  std::optional<std::string> logo_path;
  std::optional<std::string> next_invoice_number;
  std::optional<std::string> vat_period;
  // The day from which a changed VAT status holds; today when not given.
  std::optional<std::string> vat_payer_since;
};
TOVANEL_JSON_RECORD(UpdateCompanyInput, legal_name, trade_name, registry_number, vat_payer,
                    cash_vat, address, city, county, postal_code, country, email, phone,
                    contact_person, iban, bank_name, is_active, spv_enabled, tax_regime,
                    invoice_series, logo_path, next_invoice_number, vat_period, vat_payer_since)

struct TaxRegimeStatus {
  std::string tax_regime;
  std::string ytd_turnover_ron;
  std::string ceiling_ron;
  std::int64_t pct = 0;
  std::string level;
  std::optional<std::string> note;
  std::string cash_vat_plafon_ron;
  std::string cash_vat_level;
  std::optional<std::string> cash_vat_note;
  // The EUR rate the micro ceiling was converted at, and the day it stands for; none when
  // no rate was given and the national bank's for that day is not kept.
  std::optional<std::string> eur_rate;
  std::optional<std::string> eur_rate_date;
};
TOVANEL_JSON_RECORD(TaxRegimeStatus, tax_regime, ytd_turnover_ron, ceiling_ron, pct, level, note,
                    cash_vat_plafon_ron, cash_vat_level, cash_vat_note, eur_rate, eur_rate_date)

struct VatRegistrationStatus {
  bool applicable = false;
  std::string level;
  std::string ytd_turnover_ron;
  std::string plafon_ron;
  std::int64_t pct = 0;
};
TOVANEL_JSON_RECORD(VatRegistrationStatus, applicable, level, ytd_turnover_ron, plafon_ron, pct)

struct CompanyLookup {
  std::string cui;
  std::string legal_name;
  std::string address;
  std::string city;
  std::string county;
  std::optional<std::string> postal_code;
  std::optional<std::string> registry_number;
  std::optional<std::string> phone;
  bool vat_payer = false;
  bool cash_vat = false;
  bool efactura_registered = false;
  bool active = true;
};
TOVANEL_JSON_RECORD(CompanyLookup, cui, legal_name, address, city, county, postal_code,
                    registry_number, phone, vat_payer, cash_vat, efactura_registered, active)

struct ViesCheck {
  bool valid = false;
  std::optional<std::string> name;
  std::optional<std::string> address;
  std::string country_code;
  std::string vat_number;
};
TOVANEL_JSON_RECORD(ViesCheck, valid, name, address, country_code, vat_number)

// Where the two look-ups send their requests. The defaults are the public services;
// tests point them at a loopback server and name its certificate as the trust anchor.
// Plain http is accepted only for loopback addresses.
struct LookupSettings {
  std::string vat_register_base_url = "https://webservicesp.anaf.ro";
  std::string vies_base_url = "https://ec.europa.eu";
  std::optional<std::string> ca_file;
  std::chrono::milliseconds timeout{15'000};
};
LookupSettings lookup_settings();
void set_lookup_settings(LookupSettings settings);

// The ceiling and threshold arithmetic on a turnover already summed; `today` is the
// local date (YYYY-MM-DD) that picks the cash-VAT ceiling.
TaxRegimeStatus tax_regime_levels(const db::Company& company, const util::Decimal& turnover,
                                  double eur_ron, std::string_view today);
VatRegistrationStatus vat_registration_levels(const util::Decimal& turnover);

// The first element of the register's `found` array turned into a record; nullopt when
// it is not an object with `date_generale`.
std::optional<CompanyLookup> parse_company_lookup_json(const util::Json& entry,
                                                       std::string_view cui);

// The locality rule of the register's answers.
std::string normalize_locality(std::string_view locality);

void register_companies_commands(CommandRegistry& registry);

}  // namespace tovanel
