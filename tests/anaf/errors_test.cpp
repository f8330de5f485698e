#include "anaf/errors.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovanel::anaf {
namespace {

constexpr const char* kCifInvalid =
    "CIF-ul furnizorului nu este valid. Verificați formatul (RO + cifre, max 10 cifre).";
constexpr const char* kSumaTva =
    "Suma TVA calculată nu corespunde cu sumele pe linii. Verificați cotele TVA.";
constexpr const char* kToken =
    "Token-ul de autentificare a expirat. Reautentificați-vă din Setări → Certificate.";

TEST(DescribeAnafErrors, FindsTheCodeOrFallsBackToTheAuthoritysText) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string long_text = "ă" + std::string(299, 'x');
  const Case cases[] = {
      {"attribute, lower case", R"(<Errors errorMessage="cif_invalid"/>)", kCifInvalid},
      {"attribute with a leading space is no code", R"(<Errors errorMessage=" CIF_INVALID"/>)",
       R"(Eroare ANAF: <Errors errorMessage=" CIF_INVALID"/>)"},
      {"unknown attribute wins over a known member",
       R"(errorMessage="ALTCEVA" {"eroare":"SUMA_TVA"})",
       R"(Eroare ANAF: errorMessage="ALTCEVA" {"eroare":"SUMA_TVA"})"},
      {"unclosed attribute falls through to the member", R"({"eroare":"SUMA_TVA"} errorMessage=")",
       kSumaTva},
      {"json member", R"({"eroare":"XSD_INVALID","titlu":"x"})",
       "Factura nu respectă structura XML UBL 2.1 cerută de ANAF. Verificați generatorul."},
      {"member with a space after the colon is not read", R"({"eroare": "SUMA_TVA"})",
       R"(Eroare ANAF: {"eroare": "SUMA_TVA"})"},
      {"two spellings, one message (1)", R"(errorMessage="TOKEN_EXPIRAT")", kToken},
      {"two spellings, one message (2)", R"(errorMessage="token_expired")", kToken},
      {"last code of the table", R"(errorMessage="COMPANY_NOT_CERTIFIED")",
       "Firma nu este înregistrată pentru e-Factura cu acest certificat. Verificați portalul "
       "ANAF."},
      {"empty input", "", "Eroare ANAF: "},
      {"free text is cut at 200 characters, not bytes", long_text,
       "Eroare ANAF: ă" + std::string(199, 'x')},
      {"free text of 200 characters stays whole", std::string(200, 'y'),
       "Eroare ANAF: " + std::string(200, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_anaf_errors(c.input), c.expected);
  }
}

}  // namespace
}  // namespace tovanel::anaf
