#pragma once
// Contacts: the customers and suppliers of a company, and the fiscal-code rules that
// every contact made through insert_contact or update_contact obeys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

enum class ContactType { Customer, Supplier, Both };

// "CUSTOMER", "SUPPLIER", "BOTH".
std::string_view contact_type_word(ContactType type);
// The exact upper-case word; any other text (other letter cases included) gives nullopt.
std::optional<ContactType> parse_contact_type(std::string_view word);

// One whole row of `contacts`.
struct Contact {
  std::string id;
  std::string company_id;
  std::string contact_type;  // the stored word, unchanged
  std::optional<std::string> cui;
  std::string legal_name;
  bool vat_payer = false;
  bool is_individual = false;
  bool cash_vat = false;
  std::optional<std::string> address;
  std::optional<std::string> city;
  std::optional<std::string> county;
  std::string country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> currency;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::optional<std::string> swift;
  std::optional<std::int64_t> payment_term_days;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct CreateContactInput {
  std::string company_id;
  ContactType contact_type = ContactType::Customer;
  std::optional<std::string> cui;
  std::string legal_name;
  std::optional<bool> vat_payer;
  std::optional<bool> is_individual;
  std::optional<bool> cash_vat;
  std::optional<std::string> address;
  std::optional<std::string> city;
  std::optional<std::string> county;
  std::optional<std::string> country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> currency;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::optional<std::string> swift;
  std::optional<std::int64_t> payment_term_days;
};

// Changes of one contact: an absent member keeps the stored value.
struct UpdateContactInput {
  std::optional<ContactType> contact_type;
  std::optional<std::string> cui;
  std::optional<std::string> legal_name;
  std::optional<bool> vat_payer;
  std::optional<bool> is_individual;
  std::optional<bool> cash_vat;
  std::optional<std::string> address;
  std::optional<std::string> city;
  std::optional<std::string> county;
  std::optional<std::string> country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> currency;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::optional<std::string> swift;
  std::optional<std::int64_t> payment_term_days;
};

// One contact of one company; NotFound when the id is unknown or belongs to another
// company, Database when the query or the row fails.
Contact fetch_contact(Pool& pool, const std::string& id, const std::string& company_id);
Contact fetch_contact(Connection& conn, const std::string& id, const std::string& company_id);

// Creates a contact under the fiscal-code rules, in this order: not the company's own
// code (Validation), a valid check digit for a Romanian legal person (Validation, from
// validate_company_cui), at most one contact per code in the company (Validation).
// NotFound when a code is to be checked and the company does not exist; Database
// otherwise. The checks and the insert run in one IMMEDIATE transaction, so two
// concurrent creations of one code cannot both pass. The Connection form joins the
// caller's transaction when one is open. Answers the stored row.
Contact insert_contact(Pool& pool, const CreateContactInput& input);
Contact insert_contact(Connection& conn, const CreateContactInput& input);

// Merges `input` into the stored contact and writes it, after checking the resulting
// code against the company's own and the other contacts (Validation); no check-digit
// test. NotFound for an unknown id or another company's contact. One transaction.
Contact update_contact(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateContactInput& input);

// The contacts of a company whose legal name, code or city contains `query` (matched
// literally, ASCII letters in any case), ordered by legal name. An absent or empty query
// matches all; a negative or absent limit means no limit; a negative offset counts as 0.
std::vector<Contact> query_contacts(Pool& pool, const std::string& company_id,
                                    const std::optional<std::string>& query,
                                    std::optional<std::int64_t> limit,
                                    std::optional<std::int64_t> offset);

// The company's contacts among `ids` (another company's or an unknown id is left out),
// ordered by legal name: the partners a page of documents names, without the whole list.
std::vector<Contact> contacts_by_ids(Pool& pool, const std::string& company_id,
                                     const std::vector<std::string>& ids);

// Documents of the company that name the contact, counted whatever their status.
struct ContactReferences {
  std::int64_t invoices = 0;
  std::int64_t quotes = 0;
  std::int64_t orders = 0;
  std::int64_t contracts = 0;
};
ContactReferences count_contact_references(Pool& pool, const std::string& id,
                                           const std::string& company_id);

// Deletes the row; false when no row was deleted. The foreign keys of the documents not
// counted above (recurring templates, cash receipts, delivery notes) make it fail with
// Database.
bool delete_contact_row(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
