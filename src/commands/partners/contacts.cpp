#include "commands/partners/contacts.hpp"

#include <fmt/format.h>

#include "db/partners/contacts.hpp"
#include "error/app_error.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

void to_json(util::Json& j, const ContactType& type) { j = std::string(contact_type_word(type)); }

void from_json(const util::Json& j, ContactType& type) {
  if (!j.is_string()) throw util::JsonFieldError::wrong_type(j, "a string");
  const auto& word = j.get_ref<const std::string&>();
  const auto parsed = parse_contact_type(word);
  if (!parsed) {
    throw util::JsonFieldError::bad_value(
        fmt::format("unknown variant `{}`, expected one of `CUSTOMER`, `SUPPLIER`, `BOTH`", word));
  }
  type = *parsed;
}

TOVANEL_JSON_RECORD(Contact, id, company_id, contact_type, cui, legal_name, vat_payer,
                    is_individual, cash_vat, address, city, county, country, email, phone, currency,
                    iban, bank_name, swift, payment_term_days, created_at, updated_at)
TOVANEL_JSON_RECORD(CreateContactInput, company_id, contact_type, cui, legal_name, vat_payer,
                    is_individual, cash_vat, address, city, county, country, email, phone, currency,
                    iban, bank_name, swift, payment_term_days)
TOVANEL_JSON_RECORD(UpdateContactInput, contact_type, cui, legal_name, vat_payer, is_individual,
                    cash_vat, address, city, county, country, email, phone, currency, iban,
                    bank_name, swift, payment_term_days)

}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kCommandsContactsSelectCompany = "Selectați o companie activă.";
constexpr std::string_view kReferenced =
    "Partenerul este referențiat de {} — ștergeți sau reasignați-le mai întâi.";

struct ContactFilter {
  std::optional<std::string> company_id;
  std::optional<std::string> query;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  // Only these contacts (the other fields are then not applied).
  std::optional<std::vector<std::string>> ids;
};
TOVANEL_JSON_RECORD(ContactFilter, company_id, query, limit, offset, ids)

struct ListContactsArgs {
  std::optional<ContactFilter> filter;
};
TOVANEL_JSON_RECORD(ListContactsArgs, filter)

struct SearchContactsArgs {
  std::string query;
  std::string company_id;
};
TOVANEL_JSON_RECORD(SearchContactsArgs, query, company_id)

struct ContactKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ContactKey, id, company_id)

struct CreateContactArgs {
  db::CreateContactInput input;
};
TOVANEL_JSON_RECORD(CreateContactArgs, input)

struct UpdateContactArgs {
  std::string id;
  std::string company_id;
  db::UpdateContactInput input;
};
TOVANEL_JSON_RECORD(UpdateContactArgs, id, company_id, input)

std::vector<db::Contact> list_contacts(const AppState& state, const ListContactsArgs& args) {
  if (!args.filter || !args.filter->company_id || args.filter->company_id->empty()) {
    throw AppError::validation(std::string(kCommandsContactsSelectCompany));
  }
  const ContactFilter& f = *args.filter;
  if (f.ids) return db::contacts_by_ids(state.pool(), *f.company_id, *f.ids);
  return db::query_contacts(state.pool(), *f.company_id, f.query, f.limit, f.offset);
}

// An empty company id is refused rather than searched across every company, so a
// company's partner picker never offers another company's contacts.
std::vector<db::Contact> search_contacts(const AppState& state, const SearchContactsArgs& args) {
  if (args.company_id.empty())
    throw AppError::validation(std::string(kCommandsContactsSelectCompany));
  return db::query_contacts(state.pool(), args.company_id, args.query, std::nullopt, std::nullopt);
}

db::Contact get_contact(const AppState& state, const ContactKey& args) {
  return db::fetch_contact(state.pool(), args.id, args.company_id);
}

db::Contact create_contact(const AppState& state, const CreateContactArgs& args) {
  return db::insert_contact(state.pool(), args.input);
}

db::Contact update_contact(const AppState& state, const UpdateContactArgs& args) {
  return db::update_contact(state.pool(), args.id, args.company_id, args.input);
}

void delete_contact(const AppState& state, const ContactKey& args) {
  db::fetch_contact(state.pool(), args.id, args.company_id);
  const auto refs = db::count_contact_references(state.pool(), args.id, args.company_id);
  std::vector<std::string> phrases;
  if (refs.invoices > 0) phrases.push_back(fmt::format("{} factură(i)", refs.invoices));
  if (refs.quotes > 0) phrases.push_back(fmt::format("{} ofertă/oferte", refs.quotes));
  if (refs.orders > 0) phrases.push_back(fmt::format("{} comandă/comenzi", refs.orders));
  if (refs.contracts > 0) phrases.push_back(fmt::format("{} contract(e)", refs.contracts));
  if (!phrases.empty()) {
    throw AppError::validation(fmt::format(fmt::runtime(kReferenced), fmt::join(phrases, ", ")));
  }
  if (!db::delete_contact_row(state.pool(), args.id, args.company_id)) throw AppError::not_found();
}

}  // namespace

void register_contact_commands(CommandRegistry& registry) {
  registry.add("list_contacts", list_contacts);
  registry.add("search_contacts", search_contacts);
  registry.add("get_contact", get_contact);
  registry.add("create_contact", create_contact);
  registry.add("update_contact", update_contact);
  registry.add("delete_contact", delete_contact);
}

}  // namespace tovanel
