#include "anaf/errors.hpp"

#include <array>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kFallbackPrefix = "Eroare ANAF: ";
constexpr std::size_t kFallbackChars = 200;
constexpr std::string_view kAttributeOpener = "errorMessage=\"";
constexpr std::string_view kMemberOpener = "\"eroare\":\"";

struct ErrorsEntry {
  std::initializer_list<std::string_view> codes;
  std::string_view message;
};

// Several spellings of one fault share a message.
const ErrorsEntry kEntries[] = {
    {{"CIFV", "CIF_INVALID"},
     "CIF-ul furnizorului nu este valid. Verificați formatul (RO + cifre, max 10 cifre)."},
    {{"CIFS", "CIF_NOT_REGISTERED"},
     "CIF-ul nu este înregistrat în sistemul RO e-Factura. Verificați dacă firma a aderat la "
     "sistem."},
    {{"CIFC", "CIF_CUSTOMER_INVALID"}, "CIF-ul cumpărătorului nu este valid. Verificați formatul."},
    {{"CIFCS", "CIF_CUSTOMER_NOT_REGISTERED"},
     "CIF-ul cumpărătorului nu este înregistrat în RO e-Factura. Cumpărătorul poate să nu fie "
     "obligat să utilizeze sistemul."},
    {{"SUMA_TVA", "VAT_MISMATCH"},
     "Suma TVA calculată nu corespunde cu sumele pe linii. Verificați cotele TVA."},
    {{"ENCODING", "BOM_MISSING"},
     "XML-ul trebuie să fie UTF-8 cu BOM (0xEF 0xBB 0xBF). Regenerați factura."},
    {{"NO_LINES", "LINII_LIPSA"},
     "Factura nu conține nicio linie de produse/servicii. Adăugați cel puțin o linie."},
    {{"SUMA_NETA", "NET_MISMATCH"},
     "Suma netă (fără TVA) nu corespunde cu suma liniilor. Recalculați."},
    {{"SUMA_LINIE", "LINE_TOTAL_MISMATCH"},
     "Totalul unei linii (qty × preț) nu corespunde. Verificați calculele pe fiecare linie."},
    {{"PROFILE_ID"},
     "ProfileID incorect. Valoarea cerută: urn:fdc:peppol.eu:2017:poacc:billing:01:1.0"},
    {{"DATA_VECHE", "DATE_TOO_OLD"},
     "Data facturii este prea veche. În mediul de test, facturile trebuie să fie din ultimele 30 "
     "zile."},
    {{"COD_POSTAL", "POSTAL_CODE_INVALID"}, "Codul poștal este în format incorect."},
    {{"SUMA_TOTALA", "TOTAL_MISMATCH"},
     "Suma totală a facturii nu corespunde cu suma liniilor + TVA. Recalculați totalul."},
    {{"XSD_INVALID", "SCHEMA_XSD_INVALID"},
     "Factura nu respectă structura XML UBL 2.1 cerută de ANAF. Verificați generatorul."},
    {{"FUTURE_DATE", "DATA_VIITOARE"},
     "Data facturii este în viitor. ANAF nu acceptă facturi cu dată viitoare."},
    {{"SCUTIRE_TVA", "VAT_EXEMPTION_REASON"},
     "Motivul scutirii de TVA lipsește. Adăugați TaxExemptionReasonCode și TaxExemptionReason."},
    {{"CIUS_INVALID", "CUSTOMIZATION_ID"},
     "CustomizationID incorect. Valoarea cerută: "
     "urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1"},
    {{"DATA_EMITERE", "ISSUE_DATE_INVALID"},
     "Data emiterii este invalidă sau în format greșit. Folosiți formatul ISO 8601 (YYYY-MM-DD)."},
    {{"ADRESA_LIPSA", "ADDRESS_MISSING"},
     "Adresa furnizorului sau cumpărătorului lipsește. Completați câmpurile obligatorii."},
    {{"IBAN_INVALID"},
     "IBAN-ul furnizorului este invalid. Verificați formatul (RO + 22 caractere alfanumerice)."},
    {{"UNIT_INVALID", "UNITATE_MASURA"},
     "Unitatea de măsură nu este un cod UN/ECE valid. Folosiți: BUC, KGM, HUR, MON, MTR etc."},
    {{"PRET_NEGATIV", "PRICE_NEGATIVE"},
     "Prețul unitar negativ nu este permis. Folosiți factura de storno pentru reduceri."},
    {{"MIJLOC_PLATA", "PAYMENT_MEANS_MISSING"},
     "Mijlocul de plată (PaymentMeans) lipsește. Adăugați codul: 30 (transfer), 10 (numerar), 48 "
     "(card)."},
    {{"CERT_INVALID", "CERTIFICAT_INVALID"},
     "Certificatul digital este invalid sau expirat. Obțineți un certificat nou de pe portalul "
     "ANAF."},
    {{"CERT_EXPIRED", "CERTIFICAT_EXPIRAT"},
     "Certificatul digital a expirat. Reînnoire necesară prin portalul ANAF SPV."},
    {{"SUMA_NEGATIVA", "NEGATIVE_AMOUNT"},
     "Sumele negative nu sunt permise pe facturile standard. Folosiți factura de storno."},
    {{"DATA_SCADENTA", "DUE_DATE_INVALID"},
     "Data scadenței este invalidă sau anterioară datei emiterii."},
    {{"NUMAR_INVALID", "NUMBER_INVALID"}, "Numărul facturii este invalid sau lipsește."},
    {{"TOKEN_EXPIRAT", "TOKEN_EXPIRED"},
     "Token-ul de autentificare a expirat. Reautentificați-vă din Setări → Certificate."},
    {{"TARA_INVALIDA", "COUNTRY_INVALID"},
     "Codul de țară este invalid. Folosiți codul ISO 3166-1 alpha-2 (RO, DE, FR etc.)."},
    {{"EMAIL_INVALID"}, "Adresa de email este invalidă."},
    {{"TVA_INEXISTENT", "VAT_RATE_MISSING"},
     "Lipsește cota TVA pe o linie. Completați vat_rate pentru fiecare produs/serviciu."},
    {{"NUMAR_DUPLICAT", "DUPLICATE_INVOICE"},
     "Numărul facturii a mai fost transmis. Verificați seria și numărul — nu se poate trimite "
     "aceeași factură de două ori."},
    {{"SERIE_INVALIDA", "SERIES_INVALID"},
     "Seria facturii conține caractere nevalide. Folosiți doar litere și cifre."},
    {{"FURNIZOR_LIPSA", "SUPPLIER_MISSING"},
     "Informațiile furnizorului (AccountingSupplierParty) lipsesc sau sunt incomplete."},
    {{"FILE_TOO_LARGE", "DIMENSIUNE_DEPASITA"},
     "Fișierul XML depășește dimensiunea maximă permisă de ANAF (10 MB). Reduceți numărul de "
     "linii."},
    {{"FORMAT_INVALID", "INVALID_FORMAT"},
     "Formatul fișierului este invalid. ANAF acceptă doar XML UBL 2.1."},
    {{"STORNO_INVALID", "FACTURA_STORNO_INVALIDA"},
     "Factura de storno referă o factură inexistentă sau deja stornată."},
    {{"COD_TVA_INVALID", "VAT_CODE_INVALID"},
     "Codul de categorie TVA este invalid. Valorile acceptate: S (standard), Z (zero), E (scutit), "
     "AE (taxare inversă)."},
    {{"DESCRIERE_LIPSA", "DESCRIPTION_MISSING"},
     "Descrierea produsului/serviciului lipsește de pe o linie."},
    {{"CHARSET_INVALID", "ENCODING_INVALID"},
     "Codificarea caracterelor este incorectă. Fișierul trebuie să fie UTF-8 cu BOM."},
    {{"CURRENCY_INVALID"},
     "Codul de monedă este invalid. Folosiți RON pentru tranzacții interne sau codul ISO 4217."},
    {{"VAT_RATE_INVALID", "COTA_TVA_INVALIDA"},
     "Cota TVA este invalidă pentru categoria selectată. Cotele acceptate în RO: 19%, 9%, 5%, 0%."},
    {{"CUMPARATOR_LIPSA", "CUSTOMER_MISSING"},
     "Informațiile cumpărătorului (AccountingCustomerParty) lipsesc sau sunt incomplete."},
    {{"REFERINTA_STORNO", "STORNO_REF_MISSING"},
     "Factura de storno trebuie să conțină referința la factura originală (BillingReference)."},
    {{"PROCENT_DISCOUNT", "DISCOUNT_PERCENT"},
     "Procentul de discount depășește 100% sau este negativ."},
    {{"NAMESPACE_INVALID"},
     "Namespace-urile XML sunt incorecte. Verificați prefixele cbc: și cac:."},
    {{"INVOICE_TYPE_CODE"},
     "InvoiceTypeCode trebuie să fie 380 pentru facturi normale sau 381 pentru note de credit."},
    {{"QUANTITY_NEGATIVE", "CANTITATE_NEGATIVA"},
     "Cantitățile negative nu sunt permise pe facturile normale."},
    {{"COD_PLATA_INVALID", "PAYMENT_CODE_INVALID"},
     "Codul mijlocului de plată este invalid. Valorile acceptate: 10 (numerar), 30 (transfer "
     "bancar), 48 (card)."},
    {{"CURRENCY_MISMATCH", "MONEDA_NECONCORDANTA"},
     "Moneda nu este consistentă în toată factura. Folosiți același cod de monedă pretutindeni."},
    {{"REFERINTA_COMANDA", "ORDER_REF_INVALID"},
     "Referința la comandă (OrderReference) este invalidă sau lipsește identificatorul."},
    {{"SYSTEM_UNAVAILABLE", "SISTEM_INDISPONIBIL"},
     "Sistemul ANAF este temporar indisponibil. Reîncercați în 30 de minute."},
    {{"FIRMA_NECERTIFICATA", "COMPANY_NOT_CERTIFIED"},
     "Firma nu este înregistrată pentru e-Factura cu acest certificat. Verificați portalul ANAF."},
};

const std::unordered_map<std::string_view, std::string_view>& code_table() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, std::string_view>();
    for (const ErrorsEntry& entry : kEntries) {
      for (std::string_view code : entry.codes) map->emplace(code, entry.message);
    }
    return map;
  }();
  return *table;
}

// The text between `opener` and the next double quote, when both are there.
std::optional<std::string_view> quoted_after(std::string_view text, std::string_view opener) {
  const std::size_t at = text.find(opener);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t begin = at + opener.size();
  const std::size_t end = text.find('"', begin);
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string describe_anaf_errors(std::string_view description) {
  std::optional<std::string_view> candidate = quoted_after(description, kAttributeOpener);
  if (!candidate) candidate = quoted_after(description, kMemberOpener);
  if (candidate) {
    const auto& table = code_table();
    const auto found = table.find(util::to_upper(*candidate));
    if (found != table.end()) return std::string(found->second);
  }
  return std::string(kFallbackPrefix) + util::truncate_code_points(description, kFallbackChars);
}

}  // namespace tovanel::anaf
