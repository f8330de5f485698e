#include "ubl/national_rules.hpp"

#include <charconv>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "ubl/european_rules_table.hpp"
#include "util/dates.hpp"

namespace tovanel::ubl {
namespace {

using NationalRule = AuthorityRule;

// The nodes each rule of the authority judges, in its order; the authority's match patterns
// written as XPath 1.0 selections.
constexpr const char* kNationalContexts[] = {
    "//cbc:IssueDate",
    "//cbc:TaxPointDate",
    "//cbc:DueDate",
    "//cbc:PaymentDueDate",
    "//cbc:ActualDeliveryDate",
    "//cbc:StartDate",
    "//cbc:EndDate",
    "//cbc:PriceAmount",
    "//cbc:InvoiceTypeCode",
    "//cbc:CreditNoteTypeCode",
    "/ubl:Invoice | /cn:CreditNote",
    "/ubl:Invoice/cac:TaxRepresentativeParty/cac:PostalAddress | "
    "/ubl:CreditNote/cac:TaxRepresentativeParty/cac:PostalAddress",
    "//cac:PaymentMeans",
    "/ubl:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address | "
    "/ubl:CreditNote/cac:Delivery/cac:DeliveryLocation/cac:Address",
    "//cac:InvoicePeriod/cbc:DescriptionCode",
    "//cac:InvoiceLine | //cac:CreditNoteLine",
    "//cac:Item/cac:AdditionalItemProperty",
    "/ubl:Invoice/cac:AllowanceCharge[ro:false(cbc:ChargeIndicator)] | "
    "/ubl:CreditNote/cac:AllowanceCharge[ro:false(cbc:ChargeIndicator)]",
    "/ubl:Invoice/cac:AllowanceCharge[ro:true(cbc:ChargeIndicator)] | "
    "/ubl:CreditNote/cac:AllowanceCharge[ro:true(cbc:ChargeIndicator)]",
    "//cac:LegalMonetaryTotal",
    "/ubl:Invoice | //cac:CreditNote",
    "//cac:TaxTotal/cac:TaxSubtotal",
    "//cac:InvoiceLine | //cac:CreditNoteLine",
    "//cac:InvoiceLine/cac:AllowanceCharge[ro:false(cbc:ChargeIndicator)] | "
    "//cac:CreditNoteLine/cac:AllowanceCharge[ro:false(cbc:ChargeIndicator)]",
    "//cac:InvoiceLine/cac:AllowanceCharge[ro:true(cbc:ChargeIndicator)] | "
    "//cac:CreditNoteLine/cac:AllowanceCharge[ro:true(cbc:ChargeIndicator)]",
    "//cbc:Note",
    "//cac:AdditionalDocumentReference",
    "//cac:BillingReference",
    "/ubl:Invoice/cac:TaxTotal/cac:TaxSubtotal | /ubl:CreditNote/cac:TaxTotal/cac:TaxSubtotal",
};

// One row per assertion of the authority's rule file, with its id and its Romanian text.
// The tests are its own in XPath 1.0: its code lists spelt out, its digit pattern as a
// translate(), its sequences as unions and predicates, its date test as ro:date().
constexpr NationalRule kNationalRules[] = {
    {0, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT001",
     "[BR-RO-DT001]-Un element de tip data (BT-2, BT-27) trebuie sa respecte formatul YYYY-MM-DD"},
    {1, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT002",
     "[BR-RO-DT002]-Un element de tip data (BT-7) trebuie sa respecte formatul YYYY-MM-DD"},
    {2, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT003",
     "[BR-RO-DT003]-Un element de tip data (BT-9) trebuie sa respecte formatul YYYY-MM-DD"},
    {3, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT003_CN",
     "[BR-RO-DT003-CN]-Un element de tip data (BT-9) trebuie sa respecte formatul YYYY-MM-DD"},
    {4, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT004",
     "[BR-RO-DT004]-Un element de tip data (BT-72) trebuie sa respecte formatul YYYY-MM-DD"},
    {5, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT005",
     "[BR-RO-DT005]-Un element de tip data (BT-73, BT-134) trebuie sa respecte formatul "
     "YYYY-MM-DD"},
    {6, false, "string-length(text()) = 10 and ro:date(string(.))", "BR-RO-DT006",
     "[BR-RO-DT006]-Un element de tip data (BT-74, BT-135) trebuie sa respecte formatul "
     "YYYY-MM-DD"},
    {7, false, "ro:number(.) >= 0", "BR-27",
     "[BR-27]-Preţul net al articolului (BT-146) trebuie să NU fie negativ."},
    {8, false,
     "(. and ((not(contains(normalize-space(.), ' ')) and contains(' 380 384 389 751 ', concat(' "
     "', normalize-space(.), ' ')))))",
     "BR-RO-020_1",
     "[BR-RO-020]-Codul tipului facturii (BT-3) trebuie sa fie unul dintre urmatoarele coduri din "
     "lista de coduri UNTDID 1001: 380 (Factura), 389 (Autofactura), 384 (Factura corectata), 381 "
     "(Nota de creditare), 751 (Factura — informatii în scopuri contabile)."},
    {9, false,
     "(. and ((not(contains(normalize-space(.), ' ')) and contains(' 381 ', concat(' ', "
     "normalize-space(.), ' ')))))",
     "BR-RO-020_2",
     "[BR-RO-020]-Codul tipului facturii (BT-3) trebuie sa fie unul dintre urmatoarele coduri din "
     "lista de coduri UNTDID 1001: 380 (Factura), 389 (Autofactura), 384 (Factura corectata), 381 "
     "(Nota de creditare), 751 (Factura — informatii în scopuri contabile). ({name} = '{value}')"},
    {10, false,
     "cbc:CustomizationID = "
     "'urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1'",
     "BR-RO-001",
     "[BR-RO-001]-Identificatorul specificatie (BT-24) trebuie sa corespunda sintactic cu valoarea "
     "precizata in Specificatii tehnice și de utilizare a elementelor de baza ale facturii "
     "electronice - RO_CIUS - și a regulilor operationale specifice aplicabile la nivel national."},
    {10, false, "count(cbc:Note) <= 20", "BR-RO-A020",
     "[BR-RO-A020]-O factura trebuie sa contina maximum 20 de aparitii ale grupului Comentariu in "
     "factura (BG-1)."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:PostalZone)) <=20",
     "BR-RO-L0201",
     "[BR-RO-L020]-Numarul maxim permis de caractere pentru Codul postal al Vanzatorului (BT-38) "
     "este 20."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:PostalZone)) <=20",
     "BR-RO-L0202",
     "[BR-RO-L020]-Numarul maxim permis de caractere pentru Codul postal al Cumparatorului (BT-53) "
     "este 20."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PostalAddress/cbc:PostalZone)) "
     "<= 20",
     "BR-RO-L0203",
     "[BR-RO-L020]-Numarul maxim permis de caractere pentru Codul postal al reprezentantului "
     "fiscal (BT-67) este 20."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:PostalZone)) "
     "<= 20",
     "BR-RO-L0204",
     "[BR-RO-L020]-Numarul maxim permis de caractere pentru Codul postal de livrare (BT-78) este "
     "20."},
    {10, false, "string-length(normalize-space(cbc:ID)) <= 200", "BR-RO-L155",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numarul facturii (BT-1) este 200."},
    {10, false, "string-length(normalize-space(cac:ContractDocumentReference/cbc:ID)) <= 200",
     "BR-RO-L0302",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta contractului (BT-12) este "
     "200."},
    {10, false, "string-length(normalize-space(cac:OrderReference/cbc:ID)) <= 200", "BR-RO-L0303",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta comenzii (BT-13) este 200."},
    {10, false, "string-length(normalize-space(cac:OrderReference/cbc:SalesOrderID)) <= 200",
     "BR-RO-L0304",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta dispozitiei de vanzare "
     "(BT-14) este 200."},
    {10, false, "string-length(normalize-space(cac:ReceiptDocumentReference/cbc:ID)) <= 200",
     "BR-RO-L0305",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta avizului de receptie (BT-15) "
     "este 200."},
    {10, false, "string-length(normalize-space(cac:DespatchDocumentReference/cbc:ID)) <= 200",
     "BR-RO-L0306",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta avizului de expeditie "
     "(BT-16) este 200."},
    {10, false, "string-length(normalize-space(cac:OriginatorDocumentReference/cbc:ID)) <= 200",
     "BR-RO-L0307",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta cererii de oferta sau a "
     "lotului (BT-17) este 200."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:CityName)) <= 50",
     "BR-RO-L0501",
     "[BR-RO-L050]-Numarul maxim permis de caractere pentru Localitatea Vanzatorului (BT-37) este "
     "50."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:CityName)) <= 50",
     "BR-RO-L0502",
     "[BR-RO-L050]-Numarul maxim permis de caractere pentru Localitatea Cumparatorului (BT-52) "
     "este 50."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PostalAddress/cbc:CityName)) <= "
     "50",
     "BR-RO-L0503",
     "[BR-RO-L050]-Numarul maxim permis de caractere pentru Localitatea reprezentantului fiscal "
     "(BT-66) este 50."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:CityName)) "
     "<= 50",
     "BR-RO-L0504",
     "[BR-RO-L050]-Numarul maxim permis de caractere pentru Localitatea de livrare (BT-77) este "
     "50."},
    {10, false, "string-length(normalize-space(cbc:AccountingCost)) <= 100", "BR-RO-L1001",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Referinta contabila a Cumparatorului "
     "(BT-19) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:AdditionalStreetName)) <= 100",
     "BR-RO-L1002",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa Vanzatorului - Linia 2 (BT-36) "
     "este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cac:AddressLine/cbc:Line)) <= 100",
     "BR-RO-L1003",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa Vanzatorului - Linia 3 (BT-162) "
     "este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:Contact/cbc:Name)) "
     "<= 100",
     "BR-RO-L1004",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Punctul de contact al Vanzatorului "
     "(BT-41) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:Contact/"
     "cbc:Telephone)) <= 100",
     "BR-RO-L1005",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Numarul de telefon al contactului "
     "Vanzatorului (BT-42) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:Contact/"
     "cbc:ElectronicMail)) <= 100",
     "BR-RO-L1006",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa de email a contactului "
     "Vanzatorului (BT-43) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:AdditionalStreetName)) <= 100",
     "BR-RO-L1007",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa Cumparatorului - Linia 2 "
     "(BT-51) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cac:AddressLine/cbc:Line)) <= 100",
     "BR-RO-L1008",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa Cumparatorului - Linia 3 "
     "(BT-163) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:Name)) "
     "<= 100",
     "BR-RO-L1009",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Punctul de contact al Cumparatorului "
     "(BT-56) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:Contact/"
     "cbc:Telephone)) <= 100",
     "BR-RO-L1010",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Numarul de telefon al contactului "
     "Cumparatorului (BT-57) este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:Contact/"
     "cbc:ElectronicMail)) <= 100",
     "BR-RO-L1011",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa de email a contactului "
     "Cumparatorului (BT-58) este 100."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PostalAddress/"
     "cbc:AdditionalStreetName)) <= 100",
     "BR-RO-L1012",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa reprezentantului fiscal - Linia "
     "2 (BT-65) este 100."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PostalAddress/cac:AddressLine/"
     "cbc:Line)) <= 100",
     "BR-RO-L1013",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa reprezentantului fiscal - Linia "
     "3 (BT-164) este 100."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryLocation/cac:Address/"
     "cbc:AdditionalStreetName)) <= 100",
     "BR-RO-L1014",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa de livrare - Linia 2 (BT-76) "
     "este 100."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryLocation/cac:Address/cac:AddressLine/"
     "cbc:Line)) <= 100",
     "BR-RO-L1015",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Adresa de livrare - Linia 3 (BT-165) "
     "este 100."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:StreetName)) <= 150",
     "BR-RO-L151",
     "[BR-RO-L150]-Numarul maxim permis de caractere pentru Adresa Vanzatorului - Linia 1 (BT-35) "
     "este 150."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:StreetName)) <= 150",
     "BR-RO-L152",
     "[BR-RO-L150]-Numarul maxim permis de caractere pentru Adresa Cumparatorului - Linia 1 "
     "(BT-50) este 150."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PostalAddress/cbc:StreetName)) "
     "<= 150",
     "BR-RO-L153",
     "[BR-RO-L150]-Numarul maxim permis de caractere pentru Adresa reprezentantului fiscal - Linia "
     "1 (BT-64) este 150."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:StreetName)) "
     "<= 150",
     "BR-RO-L154",
     "[BR-RO-L150]-Numarul maxim permis de caractere pentru Adresa de livrare - Linia(BT-75) 1 "
     "este 150."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/"
     "cbc:RegistrationName)) <= 200",
     "BR-RO-L201",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele Vanzatorului (BT-27) este 200."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PartyName/cbc:Name)) "
     "<= 200",
     "BR-RO-L202",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Denumirea comerciala a Vanzatorului "
     "(BT-28), este 200."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/"
     "cbc:RegistrationName)) <= 200",
     "BR-RO-L203",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele Cumparatorului (BT-44), este "
     "200."},
    {10, false,
     "string-length(normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PartyName/cbc:Name)) "
     "<= 200",
     "BR-RO-L204",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Denumirea comerciala a Cumparatorului "
     "(BT-45), este 200."},
    {10, false, "string-length(normalize-space(cac:PayeeParty/cac:PartyName/cbc:Name)) <= 200",
     "BR-RO-L205",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele Beneficiarului (BT-59), este "
     "200."},
    {10, false,
     "string-length(normalize-space(cac:TaxRepresentativeParty/cac:PartyName/cbc:Name)) <= 200",
     "BR-RO-L206",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele reprezentantului fiscal al "
     "Vanzatorului (BT-62), este 200."},
    {10, false,
     "string-length(normalize-space(cac:Delivery/cac:DeliveryParty/cac:PartyName/cbc:Name)) <= 200",
     "BR-RO-L207",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele partii catre care se face "
     "livrarea (BT-70), este 200."},
    {10, false, "string-length(normalize-space(cac:PaymentTerms/cbc:Note)) <= 300", "BR-RO-L301",
     "[BR-RO-L300]-Numarul maxim permis de caractere pentru Termeni de plata (BT-20) este 300."},
    {10, false,
     "string-length(normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/"
     "cbc:CompanyLegalForm)) <= 1000",
     "BR-RO-L1000",
     "[BR-RO-L1000]-Numarul maxim permis de caractere pentru Informatii juridice suplimentare "
     "despre Vanzator (BT-33)) este 1000."},
    {10, false, "translate(normalize-space(cbc:ID), '0123456789', '') != normalize-space(cbc:ID)",
     "BR-RO-010",
     "[BR-RO-010]-Numarul facturii (BT-1) trebuie sa includa cel putin un caracter numeric (0—9)."},
    {10, false,
     "(normalize-space(cbc:TaxCurrencyCode) = 'RON' and normalize-space(cbc:DocumentCurrencyCode) "
     "!= 'RON') or (normalize-space(cbc:TaxCurrencyCode) = 'RON' and "
     "normalize-space(cbc:DocumentCurrencyCode) = 'RON') or (normalize-space(cbc:TaxCurrencyCode) "
     "!= 'RON' and normalize-space(cbc:DocumentCurrencyCode) = 'RON') or "
     "(not(boolean(cbc:TaxCurrencyCode)) and normalize-space(cbc:DocumentCurrencyCode) = 'RON')",
     "BR-RO-030",
     "[BR-RO-030]-Daca Codul monedei facturii (BT-5) este altul decat RON, atunci Codul monedei de "
     "contabilizare a TVA (BT-6) trebuie sa fie RON."},
    {10, false,
     "not((cac:AllowanceCharge/cac:TaxCategory/cbc:ID[ancestor::cac:AllowanceCharge/"
     "cbc:ChargeIndicator = 'false' and following-sibling::cac:TaxScheme/cbc:ID = 'VAT'][. = 'S' "
     "or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = 'G' or . = 'L' or . = 'M']) or "
     "(cac:AllowanceCharge/cac:TaxCategory/cbc:ID[ancestor::cac:AllowanceCharge/"
     "cbc:ChargeIndicator = 'true'][. = 'S' or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = "
     "'G' or . = 'L' or . = 'M']) or (cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:ID[. "
     "= 'S' or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = 'G' or . = 'L' or . = 'M'])) or "
     "(cac:TaxRepresentativeParty/cac:PartyTaxScheme/cbc:CompanyID | "
     "cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme/"
     "cbc:CompanyID[boolean(normalize-space(.))])",
     "BR-RO-065",
     "[BR-RO-065]-Identificatorul de înregistrare fiscala a Vanzatorului (BT-32) si/sau "
     "Identificatorul de TVA al Vanzatorului (BT-31) si/sau Identificatorul de TVA al "
     "reprezentantului fiscal al Vanzatorului (BT-63) trebuie sa fie înscris."},
    {10, false,
     "cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:StreetName[boolean(normalize-space(.))]",
     "BR-RO-081", "[BR-RO-080]-Adresa Vanzatorului - Linia 1 (BT-35) trebuie furnizata."},
    {10, false,
     "cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:StreetName[boolean(normalize-space(.))]",
     "BR-RO-082", "[BR-RO-080]-Adresa Cumparatorului - Linia 1 (BT-50) trebuie furnizata."},
    {10, false,
     "cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:CityName[boolean(normalize-space(.))]",
     "BR-RO-091", "[BR-RO-090]-Localitatea Vanzatorului (BT-37) trebuie furnizata."},
    {10, false,
     "cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:CityName[boolean(normalize-space(.))]",
     "BR-RO-092", "[BR-RO-090]-Localitatea Cumparatorului (BT-52) trebuie furnizata."},
    {10, true,
     "normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cac:Country/"
     "cbc:IdentificationCode) = 'RO' and "
     "normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:CountrySubentity) = 'RO-B' and not(contains(' SECTOR1 SECTOR2 SECTOR3 SECTOR4 SECTOR5 "
     "SECTOR6 ', concat(' ', "
     "normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cbc:CityName), ' "
     "')))",
     "BR-RO-100",
     "[BR-RO-100]-Daca Codul tarii Vanzatorului (BT-40) este RO si Subdiviziunea tarii "
     "Vanzatorului (BT-39) este RO-B (corespunzator Municipiului Bucuresti), atunci Localitatea "
     "Vanzatorului (BT-37) trebuie sa fie codificata folosind lista de coduri SECTOR-RO."},
    {10, true,
     "normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/cac:Country/"
     "cbc:IdentificationCode) = 'RO' and not(contains(' RO-AB RO-AG RO-AR RO-B RO-BC RO-BH RO-BN "
     "RO-BR RO-BT RO-BV RO-BZ RO-CJ RO-CL RO-CS RO-CT RO-CV RO-DB RO-DJ RO-GJ RO-GL RO-GR RO-HD "
     "RO-HR RO-IF RO-IL RO-IS RO-MH RO-MM RO-MS RO-NT RO-OT RO-PH RO-SB RO-SJ RO-SM RO-SV RO-TL "
     "RO-TM RO-TR RO-VL RO-VN RO-VS ', concat(' ', "
     "normalize-space(cac:AccountingSupplierParty/cac:Party/cac:PostalAddress/"
     "cbc:CountrySubentity), ' ')))",
     "BR-RO-110",
     "[BR-RO-110]-Daca Codul tarii Vanzatorului (BT-40) este RO, atunci Subdiviziunea tarii "
     "Vanzatorului (BT-39) trebuie sa fie codificata folosind lista de coduri ISO 3166-2:RO (ex. "
     "\"RO-B\" pentru Municipiul Bucuresti, \"RO-AB\" pentru judetul Alba...)."},
    {10, true,
     "normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cac:Country/"
     "cbc:IdentificationCode) = 'RO' and "
     "normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:CountrySubentity) = 'RO-B' and not(contains(' SECTOR1 SECTOR2 SECTOR3 SECTOR4 SECTOR5 "
     "SECTOR6 ', concat(' ', "
     "normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:CityName), ' "
     "')))",
     "BR-RO-101",
     "[BR-RO-100]-Daca Codul tarii Cumparatorului (BT-55) este RO si Subdiviziunea tarii "
     "Cumparatorului (BT-54) este RO-B (corespunzator Municipiului Bucuresti), atunci Localitatea "
     "Cumparatorului (BT-52) trebuie sa fie codificata folosind lista de coduri SECTOR-RO."},
    {10, true,
     "normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cac:Country/"
     "cbc:IdentificationCode) = 'RO' and not(contains(' RO-AB RO-AG RO-AR RO-B RO-BC RO-BH RO-BN "
     "RO-BR RO-BT RO-BV RO-BZ RO-CJ RO-CL RO-CS RO-CT RO-CV RO-DB RO-DJ RO-GJ RO-GL RO-GR RO-HD "
     "RO-HR RO-IF RO-IL RO-IS RO-MH RO-MM RO-MS RO-NT RO-OT RO-PH RO-SB RO-SJ RO-SM RO-SV RO-TL "
     "RO-TM RO-TR RO-VL RO-VN RO-VS ', concat(' ', "
     "normalize-space(cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/"
     "cbc:CountrySubentity), ' ')))",
     "BR-RO-111",
     "[BR-RO-110]-Daca Codul tarii Cumparatorului (BT-55) este RO, atunci Subdiviziunea tarii "
     "Cumparatorului (BT-54) trebuie sa fie codificata folosind lista de coduri ISO 3166-2:RO (ex. "
     "\"RO-B\" pentru Municipiul Bucuresti, \"RO-AB\" pentru judetul Alba...)."},
    {10, false,
     "not((cac:AllowanceCharge/cac:TaxCategory/cbc:ID[ancestor::cac:AllowanceCharge/"
     "cbc:ChargeIndicator = 'false' and following-sibling::cac:TaxScheme/cbc:ID = 'VAT'][. = 'S' "
     "or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = 'G' or . = 'L' or . = 'M']) or "
     "(cac:AllowanceCharge/cac:TaxCategory/cbc:ID[ancestor::cac:AllowanceCharge/"
     "cbc:ChargeIndicator = 'true'][. = 'S' or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = "
     "'G' or . = 'L' or . = 'M']) or (cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:ID[. "
     "= 'S' or . = 'Z' or . = 'E' or . = 'AE' or . = 'K' or . = 'G' or . = 'L' or . = 'M'])) or "
     "(cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID | "
     "cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme/"
     "cbc:CompanyID[boolean(normalize-space(.))])",
     "BR-RO-120",
     "[BR-RO-120]-Identificatorul de înregistrare legala a Cumparatorului (BT-47) si/sau "
     "Identificatorul de TVA al Cumparatorului (BT-48) trebuie sa fie înscris."},
    {11, false, "cbc:StreetName[boolean(normalize-space(.))]", "BR-RO-140",
     "[BR-RO-140\"]-Adresa poștala a reprezentantului fiscal al Vanzatorului (BG-12) trebuie sa "
     "contina Linia 1 (BT-64), daca Vanzatorul (BG-4) are un reprezentant fiscal al Vanzatorului "
     "(BG-11)."},
    {11, false, "cbc:CityName[boolean(normalize-space(.))]", "BR-RO-150",
     "[BR-RO-150]-Adresa poștala a reprezentantului fiscal al Vanzatorului (BG-12) trebuie sa "
     "contina Localitatea reprezentantului fiscal (BT-66), daca Vanzatorul (BG-4) are un "
     "reprezentant fiscal al Vanzatorului (BG-11)."},
    {11, true,
     "normalize-space(cac:Country/cbc:IdentificationCode) = 'RO' and "
     "normalize-space(cbc:CountrySubentity) = 'RO-B' and not(contains(' SECTOR1 SECTOR2 SECTOR3 "
     "SECTOR4 SECTOR5 SECTOR6 ', concat(' ', normalize-space(cbc:CityName), ' ')))",
     "BR-RO-160",
     "[BR-RO-160]-Daca Codul tarii Reprezentantului fiscal al Vanzatorului (BT-69) este RO si "
     "Subdiviziunea tarii Reprezentantului fiscal al Vanzatorului (BT-68) este RO-B (corespunzator "
     "Municipiului Bucuresti), atunci Localitatea reprezentantului fiscal al Vanzatorului (BT-66) "
     "trebuie sa fie codificata folosind lista de coduri SECTOR-RO."},
    {11, true,
     "normalize-space(cac:Country/cbc:IdentificationCode) = 'RO' and not(contains(' RO-AB RO-AG "
     "RO-AR RO-B RO-BC RO-BH RO-BN RO-BR RO-BT RO-BV RO-BZ RO-CJ RO-CL RO-CS RO-CT RO-CV RO-DB "
     "RO-DJ RO-GJ RO-GL RO-GR RO-HD RO-HR RO-IF RO-IL RO-IS RO-MH RO-MM RO-MS RO-NT RO-OT RO-PH "
     "RO-SB RO-SJ RO-SM RO-SV RO-TL RO-TM RO-TR RO-VL RO-VN RO-VS ', concat(' ', "
     "normalize-space(cbc:CountrySubentity), ' ')))",
     "BR-RO-170",
     "[BR-RO-170]-Daca Codul tarii Reprezentantului fiscal al Vanzatorului (BT-69) este RO, atunci "
     "Subdiviziunea tarii Reprezentantului fiscal al Vanzatorului (BT-68) trebuie sa fie "
     "codificata folosind lista de coduri ISO 3166-2:RO (ex. RO-B pentru Municipiul Bucuresti, "
     "RO-AB pentru judetul Alba...)."},
    {12, false, "string-length(normalize-space(cac:PayeeFinancialAccount/cbc:Name)) <= 200",
     "BR-RO-L208",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele contului de plata (BT-85), este "
     "200."},
    {12, false, "string-length(normalize-space(cac:CardAccount/cbc:HolderName)) <= 200",
     "BR-RO-L209",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele detinatorului cardului de plata "
     "(BT-88), este 200."},
    {12, false, "string-length(normalize-space(cbc:PaymentMeansCode/@name)) <= 100", "BR-RO-L1016",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Explicatii privind instrumentul de "
     "plata (BT-82) este 100."},
    {12, false, "string-length(normalize-space(cbc:PaymentID)) <= 140", "BR-RO-L140",
     "[BR-RO-L140]-Numarul maxim permis de caractere pentru Aviz de plata (BT-83) este 140."},
    {13, false, "cbc:StreetName[boolean(normalize-space(.))]", "BR-RO-180",
     "[BR-RO-180\"-Daca Adresa de livrare (BG-15) exista, trebuie furnizata Adresa de livrare — "
     "linia 1 (BT-75)."},
    {13, false, "cbc:CityName[boolean(normalize-space(.))]", "BR-RO-201",
     "[BR-RO-200]-Daca Adresa de livrare (BG-15) exista, trebuie furnizata Localitatea de livrare "
     "(BT-77)."},
    {13, true,
     "normalize-space(cac:Country/cbc:IdentificationCode) = 'RO' and "
     "normalize-space(cbc:CountrySubentity) = 'RO-B' and not(contains(' SECTOR1 SECTOR2 SECTOR3 "
     "SECTOR4 SECTOR5 SECTOR6 ', concat(' ', normalize-space(cbc:CityName), ' ')))",
     "BR-RO-202",
     "[BR-RO-200]-Daca Codul tarii de livrare (BT-80) este RO si Subdiviziunea tarii de livrare "
     "(BT-79) este \"RO-B\" (corespunzator Municipiului Bucuresti), atunci Localitatea de livrare "
     "(BT-77) trebuie sa fie codificata folosind lista de coduri SECTOR-RO."},
    {13, false, "cbc:CountrySubentity[boolean(normalize-space(.))]", "BR-RO-211",
     "[BR-RO-210\"]-Daca Adresa de livrare (BG-15) exista, trebuie furnizata Subdiviziunea tarii "
     "de livrare (BT-79)."},
    {13, true,
     "normalize-space(cac:Country/cbc:IdentificationCode) = 'RO' and not(contains(' RO-AB RO-AG "
     "RO-AR RO-B RO-BC RO-BH RO-BN RO-BR RO-BT RO-BV RO-BZ RO-CJ RO-CL RO-CS RO-CT RO-CV RO-DB "
     "RO-DJ RO-GJ RO-GL RO-GR RO-HD RO-HR RO-IF RO-IL RO-IS RO-MH RO-MM RO-MS RO-NT RO-OT RO-PH "
     "RO-SB RO-SJ RO-SM RO-SV RO-TL RO-TM RO-TR RO-VL RO-VN RO-VS ', concat(' ', "
     "normalize-space(cbc:CountrySubentity), ' ')))",
     "BR-RO-212",
     "[BR-RO-210]-Daca Codul tarii de livrare (BT-80) este \"RO\", atunci Subdiviziunea tarii de "
     "livrare (BT-79) trebuie sa fie codificata folosind lista de coduri ISO 3166-2:RO (ex. "
     "\"RO-B\" pentru Municipiul Bucuresti, \"RO-AB\" pentru judetul Alba...)."},
    {14, false,
     "((not(contains(normalize-space(.), ' ')) and contains(' 3 35 432 ', concat(' ', "
     "normalize-space(.), ' '))))",
     "BR-RO-040",
     "[BR-RO-040]-Codul datei de exigibilitate a taxei pe valoarea adaugata (BT-8) trebuie sa fie "
     "unul dintre urmatoarele coduri din lista de coduri UNTDID 2005: 3 (Data emiterii facturii), "
     "35 (Data reala a livrarii), 432 (Suma platita în acea zi)."},
    {15, false, "string-length(normalize-space(cac:Item/cbc:Name)) <= 100", "BR-RO-L1024",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Numele articolului (BT-153) este 100."},
    {15, false, "string-length(normalize-space(cbc:AccountingCost)) <= 100", "BR-RO-L1021",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Referinta contabila a Cumparatorului "
     "din linia facturii (BT-133) este 100."},
    {15, false, "string-length(normalize-space(cac:Item/cbc:Description)) <= 200", "BR-RO-L212",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Descrierea articolului (BT-154) este "
     "200."},
    {15, false, "string-length(normalize-space(cbc:Note)) <= 300", "BR-RO-L303",
     "[BR-RO-L300]-Numarul maxim permis de caractere pentru Nota liniei facturii (BT-127) este "
     "300."},
    {16, false, "count(.) <= 50", "BR-RO-A052",
     "[BR-RO-A050]-O factura trebuie sa contina maximum 50 de aparitii ale grupului Atributele "
     "articolului (BG-32)."},
    {16, false, "string-length(normalize-space(cbc:Name)) <= 50", "BR-RO-L0505",
     "[BR-RO-L050]-Numarul maxim permis de caractere pentru Numele atributului articolului "
     "(BT-160) este 50."},
    {16, false, "string-length(normalize-space(cbc:Value)) <= 100", "BR-RO-L1025",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Valoarea atributului articolului "
     "(BT-161) este 100."},
    {17, false, "string-length(substring-after(cbc:Amount,'.'))<=2", "BR-DEC-RO-01",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea deducerilor la nivelul "
     "documentului (BT-92) este 2."},
    {17, false, "string-length(substring-after(cbc:BaseAmount,'.'))<=2", "BR-DEC-RO-02",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea de baza a deducerii la nivelul "
     "documentului (BT-93) este 2."},
    {17, false, "string-length(normalize-space(cbc:AllowanceChargeReasonCode)) <= 100",
     "BR-RO-L1017",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Motivul deducerii la nivelul "
     "documentului (BT-97) este 100."},
    {18, false, "string-length(substring-after(cbc:Amount,'.'))<=2", "BR-DEC-RO-05",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea taxelor suplimentare la nivelul "
     "documentului (BT-99) este 2."},
    {18, false, "string-length(substring-after(cbc:BaseAmount,'.'))<=2", "BR-DEC-RO-06",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea de baza a taxelor suplimentare "
     "la nivelul documentului (BT-100) este 2."},
    {18, false, "string-length(normalize-space(cbc:AllowanceChargeReasonCode)) <= 100",
     "BR-RO-L1018",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Motivul taxei suplimentare la nivelul "
     "documentului (BT-104) este 100."},
    {19, false, "string-length(substring-after(cbc:LineExtensionAmount,'.'))<=2", "BR-DEC-RO-09",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Suma valorilor nete ale liniilor facturii "
     "(BT-106) este 2."},
    {19, false, "string-length(substring-after(cbc:AllowanceTotalAmount,'.'))<=2", "BR-DEC-RO-10",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Suma deducerilor la nivelul documentului "
     "(BT-107) este 2."},
    {19, false, "string-length(substring-after(cbc:ChargeTotalAmount,'.'))<=2", "BR-DEC-RO-11",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Suma taxelor suplimentare la nivelul "
     "documentului (BT-108) este 2."},
    {19, false, "string-length(substring-after(cbc:TaxExclusiveAmount,'.'))<=2", "BR-DEC-RO-12",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea totala a facturii fara TVA "
     "(BT-109) este 2."},
    {19, false, "string-length(substring-after(cbc:TaxInclusiveAmount,'.'))<=2", "BR-DEC-RO-14",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea totala a facturii cu TVA "
     "(BT-112) este 2."},
    {19, false, "string-length(substring-after(cbc:PrepaidAmount,'.'))<=2", "BR-DEC-RO-16",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Suma platita (BT-113) este 2."},
    {19, false, "string-length(substring-after(cbc:PayableRoundingAmount,'.'))<=2", "BR-DEC-RO-17",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoare de rotunjire (BT-114) este 2."},
    {19, false, "string-length(substring-after(cbc:PayableAmount,'.'))<=2", "BR-DEC-RO-18",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Suma de plata (BT-115) este 2."},
    {20, false,
     "(//cac:TaxTotal/cbc:TaxAmount[@currencyID = cbc:DocumentCurrencyCode] and "
     "(string-length(substring-after(//cac:TaxTotal/cbc:TaxAmount[@currencyID = "
     "cbc:DocumentCurrencyCode],'.'))<=2)) or (not(//cac:TaxTotal/cbc:TaxAmount[@currencyID = "
     "cbc:DocumentCurrencyCode]))",
     "BR-DEC-RO-13",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea totala a TVA a facturii (BT-110) "
     "este 2."},
    {20, false,
     "(//cac:TaxTotal/cbc:TaxAmount[@currencyID = cbc:TaxCurrencyCode] and "
     "(string-length(substring-after(//cac:TaxTotal/cbc:TaxAmount[@currencyID = "
     "cbc:TaxCurrencyCode],'.'))<=2)) or (not(//cac:TaxTotal/cbc:TaxAmount[@currencyID = "
     "cbc:TaxCurrencyCode]))",
     "BR-DEC-RO-15",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea TVA totala a facturii în moneda "
     "de contabilizare (BT-111) este 2."},
    {21, false, "string-length(substring-after(cbc:TaxableAmount,'.'))<=2", "BR-DEC-RO-1009",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Baza de calcul pentru categoria de TVA "
     "(BT-116) este 2."},
    {21, false, "string-length(substring-after(cbc:TaxAmount,'.'))<=2", "BR-DEC-RO-1010",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea TVA pentru fiecare categorie de "
     "TVA (BT-117) este 2."},
    {22, false, "string-length(substring-after(cbc:LineExtensionAmount,'.'))<=2", "BR-DEC-RO-23",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea neta a liniei facturii (BT-131) "
     "este 2."},
    {23, false, "string-length(substring-after(cbc:Amount,'.'))<=2", "BR-DEC-RO-24",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea deducerii la linia facturii "
     "(BT-136) este 2."},
    {23, false, "string-length(substring-after(cbc:BaseAmount,'.'))<=2", "BR-DEC-RO-25",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea de baza a deducerii la linia "
     "facturii (BT-137) este 2."},
    {23, false, "string-length(normalize-space(cbc:AllowanceChargeReason)) <= 100", "BR-RO-L1022",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Motivul deducerii la linia facturii "
     "(BT-139) este 100."},
    {24, false, "string-length(substring-after(cbc:Amount,'.'))<=2", "BR-DEC-RO-27",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea taxei suplimentare la linia "
     "facturii (BT-141) este 2."},
    {24, false, "string-length(substring-after(cbc:BaseAmount,'.'))<=2", "BR-DEC-RO-28",
     "[BR-RO-Z2]-Numarul maxim permis de zecimale pentru Valoarea de baza a taxei suplimentare la "
     "linia facturii (BT-142) este 2."},
    {24, false, "string-length(normalize-space(cbc:AllowanceChargeReason)) <= 100", "BR-RO-L1023",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Motivul taxei suplimentare la linia "
     "facturii (BT-144) este 100."},
    {25, false, "string-length(normalize-space(.)) <= 300", "BR-RO-L302",
     "[BR-RO-L300]-Numarul maxim permis de caractere pentru Comentariu în factura (BT-22) este "
     "300."},
    {26, false, "count(.) <= 50", "BR-RO-A051",
     "[BR-RO-A050]-O factura trebuie sa contina maximum 50 de aparitii ale grupului Documente "
     "justificative suplimentare (BG-24)."},
    {26, false, "string-length(normalize-space(cbc:ID)) <= 200", "BR-RO-L0308",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Identificatorul obiectului facturat "
     "(BT-18) si Referinta documentului justificativ (BT-122) este 200."},
    {26, false, "string-length(normalize-space(cbc:DocumentDescription)) <= 100", "BR-RO-L1020",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Descrierea documentului justificativ "
     "(BT-123) este 100."},
    {26, false,
     "string-length(normalize-space(cac:Attachment/cac:ExternalReference/cbc:URI)) <= 200",
     "BR-RO-L210",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Localizarea documentului extern "
     "(BT-124), este 200."},
    {26, false,
     "string-length(normalize-space(cac:Attachment/cbc:EmbeddedDocumentBinaryObject/@filename)) <= "
     "200",
     "BR-RO-L211",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Numele fisierului documentului atasat "
     "(BT-125-2), este 200."},
    {27, false, "count(cac:InvoiceDocumentReference) <= 500", "BR-RO-A500",
     "[BR-RO-A500]-O factura trebuie sa contina maximum 500 de aparitii ale grupului Referinta la "
     "o factura anterioara (BG-3)."},
    {27, false, "string-length(normalize-space(cac:InvoiceDocumentReference/cbc:ID)) <= 200",
     "BR-RO-L156",
     "[BR-RO-L200]-Numarul maxim permis de caractere pentru Referinta la o factura anterioara "
     "(BT-25) este 200."},
    {28, false, "string-length(normalize-space(cbc:TaxExemptionReason)) <= 100", "BR-RO-L1019",
     "[BR-RO-L100]-Numarul maxim permis de caractere pentru Motivul scutirii de TVA (BT-120) este "
     "100."},
};

// Rules whose tests read absolute paths only: one answer per document, however many nodes
// their context matches (it matches every cac:CreditNote element, which a hostile file may
// hold by the thousand).
bool national_document_wide(std::string_view id) {
  return id == "BR-DEC-RO-13" || id == "BR-DEC-RO-15";
}

constexpr const char* kNationalNamespace = "urn:tovanel:national-rules";

// ro:date(text): a calendar date written YYYY-MM-DD.
void national_xpath_date(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs != 1) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  xmlChar* text = xmlXPathPopString(ctxt);
  const bool ok = text && util::parse_iso_date(reinterpret_cast<const char*>(text)).has_value();
  xmlFree(text);
  xmlXPathReturnBoolean(ctxt, ok ? 1 : 0);
}

// The whitespace-collapsed text of a node, as a typed value's lexical form is read.
std::string national_collapsed(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string_view raw = content ? reinterpret_cast<const char*>(content) : "";
  const auto first = raw.find_first_not_of(" \t\r\n");
  const auto last = raw.find_last_not_of(" \t\r\n");
  std::string text = first == std::string_view::npos
                         ? std::string()
                         : std::string(raw.substr(first, last - first + 1));
  xmlFree(content);
  return text;
}

// ro:false(nodes) / ro:true(nodes): whether any node is that xs:boolean, written
// true/false or 1/0 — the value the authority's contexts compare, not the text.
void national_xpath_boolean(xmlXPathParserContextPtr ctxt, int nargs, bool wanted) {
  if (nargs != 1) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  xmlNodeSetPtr nodes = xmlXPathPopNodeSet(ctxt);
  if (xmlXPathCheckError(ctxt)) return;
  bool any = false;
  for (int i = 0; nodes && i < nodes->nodeNr && !any; ++i) {
    const std::string text = national_collapsed(nodes->nodeTab[i]);
    any = wanted ? (text == "true" || text == "1") : (text == "false" || text == "0");
  }
  xmlXPathFreeNodeSet(nodes);
  xmlXPathReturnBoolean(ctxt, any ? 1 : 0);
}

void national_xpath_false(xmlXPathParserContextPtr ctxt, int nargs) {
  national_xpath_boolean(ctxt, nargs, false);
}

void national_xpath_true(xmlXPathParserContextPtr ctxt, int nargs) {
  national_xpath_boolean(ctxt, nargs, true);
}

// ro:number(text): the xs:double a text is (an optional sign, an exponent, INF), NaN when
// it is none; XPath's own number() refuses "+62.40".
void national_xpath_number(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs != 1) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  xmlChar* raw = xmlXPathPopString(ctxt);
  std::string_view text = raw ? reinterpret_cast<const char*>(raw) : "";
  const auto first = text.find_first_not_of(" \t\r\n");
  text = first == std::string_view::npos
             ? std::string_view()
             : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  double value = xmlXPathNAN;
  if (text == "INF") {
    value = xmlXPathPINF;
  } else if (text == "-INF") {
    value = xmlXPathNINF;
  } else {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // from_chars takes no '+' and no "inf"/"nan" spelt otherwise, so check the form first.
    std::size_t i = 0, mantissa = 0;
    while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9') ++i, ++mantissa;
    if (i < digits.size() && digits[i] == '.') {
      ++i;
      while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9') ++i, ++mantissa;
    }
    bool ok = mantissa > 0;
    if (ok && i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
      ++i;
      if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) ++i;
      const std::size_t exponent = i;
      while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9') ++i;
      ok = i > exponent;
    }
    if (ok && i == digits.size()) {
      const std::string plain(digits);
      double parsed = 0;
      if (std::from_chars(plain.data(), plain.data() + plain.size(), parsed).ec == std::errc())
        value = text[0] == '-' ? -parsed : parsed;
    }
  }
  xmlFree(raw);
  xmlXPathReturnNumber(ctxt, value);
}

std::string national_qualified_name(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns && node->ns->prefix)
    name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

std::string national_node_text(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string national_filled(std::string text, xmlNodePtr node) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{name}", national_qualified_name(node)},
        {"{value}", national_node_text(node)}}) {
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

struct NationalDoc {
  xmlDocPtr doc = nullptr;
  xmlXPathContextPtr xpath = nullptr;
  ~NationalDoc() {
    if (xpath) xmlXPathFreeContext(xpath);
    if (doc) xmlFreeDoc(doc);
  }
};

}  // namespace

std::vector<NationalFinding> check_national_rules(std::string_view xml) {
  return check_national_rules(xml, nullptr);
}

std::vector<NationalFinding> check_national_rules(std::string_view xml, std::size_t* evaluations) {
  std::vector<NationalFinding> out;
  NationalDoc d;
  // No network, no DTD, no entity expansion; errors are not printed.
  d.doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!d.doc || !xmlDocGetRootElement(d.doc)) return out;
  d.xpath = xmlXPathNewContext(d.doc);
  if (!d.xpath) return out;
  const std::pair<const char*, const char*> namespaces[] = {
      {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
      {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
      {"ubl", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
      {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"},
      {"ro", kNationalNamespace},
  };
  for (const auto& [prefix, uri] : namespaces)
    xmlXPathRegisterNs(d.xpath, BAD_CAST prefix, BAD_CAST uri);
  xmlXPathRegisterFuncNS(d.xpath, BAD_CAST "date", BAD_CAST kNationalNamespace,
                         national_xpath_date);
  xmlXPathRegisterFuncNS(d.xpath, BAD_CAST "false", BAD_CAST kNationalNamespace,
                         national_xpath_false);
  xmlXPathRegisterFuncNS(d.xpath, BAD_CAST "true", BAD_CAST kNationalNamespace,
                         national_xpath_true);
  xmlXPathRegisterFuncNS(d.xpath, BAD_CAST "number", BAD_CAST kNationalNamespace,
                         national_xpath_number);

  std::unordered_set<xmlNodePtr> judged;
  std::unordered_set<const NationalRule*> answered;
  std::set<std::pair<std::string, std::string>> seen;
  const int contexts = static_cast<int>(std::size(kNationalContexts));
  for (int c = 0; c < contexts; ++c) {
    d.xpath->node = xmlDocGetRootElement(d.doc);
    xmlXPathObjectPtr selected = xmlXPathEvalExpression(BAD_CAST kNationalContexts[c], d.xpath);
    std::vector<xmlNodePtr> nodes;
    if (selected && selected->nodesetval) {
      for (int i = 0; i < selected->nodesetval->nodeNr; ++i) {
        xmlNodePtr node = selected->nodesetval->nodeTab[i];
        // A node is judged by the first rule that matches it only.
        if (judged.insert(node).second) nodes.push_back(node);
      }
    }
    xmlXPathFreeObject(selected);
    for (xmlNodePtr node : nodes) {
      for (const NationalRule& rule : kNationalRules) {
        if (rule.context != c) continue;
        if (national_document_wide(rule.id) && !answered.insert(&rule).second) continue;
        d.xpath->node = node;
        if (evaluations) ++*evaluations;
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST rule.test, d.xpath);
        if (!result) continue;  // a test that cannot be evaluated judges nothing
        const bool holds = xmlXPathCastToBoolean(result) == 1;
        xmlXPathFreeObject(result);
        if (holds != rule.report) continue;
        std::string text = national_filled(rule.text, node);
        if (seen.emplace(rule.id, text).second) out.push_back({rule.id, std::move(text)});
      }
    }
  }
  return out;
}

}  // namespace tovanel::ubl
