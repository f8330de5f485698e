#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class MedicalLeaves : public testing::PartnersBackend {
 protected:
  MedicalLeaves() {
    db.exec(
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, created_at, "
        "updated_at) VALUES ('e-a', 'co-a', '1800101221144', 'Pop Ana', '4050', 0, 0), "
        "('e-z', 'co-a', '2850203400122', 'Zamfir Ioana', '4050', 0, 0), "
        "('e-b', 'co-b', '2850203400122', 'Ion Mara', '4050', 0, 0)");
  }
  // Ten days of ordinary illness in March 2025, five paid by each side.
  static Json input(const Json& extra = Json::object()) {
    Json in = {{"companyId", kCompanyA},
               {"employeeId", "e-a"},
               {"periodYm", "2025-03"},
               {"serie", " CCMAM "},
               {"numar", "1234567"},
               {"dataAcordare", "2025-03-01"},
               {"dataInceput", "2025-03-01"},
               {"dataSfarsit", "2025-03-10"},
               {"zileAngajator", 5},
               {"zileFnuass", 5},
               {"procent", 65},
               {"codBoala", "A09"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) in[it.key()] = it.value();
    return in;
  }
  Json create(const Json& extra = Json::object()) {
    return ok("create_medical_leave", {{"input", input(extra)}});
  }
  Json create_fails(const Json& extra) {
    return fails("create_medical_leave", {{"input", input(extra)}});
  }
  std::int64_t stored() { return db.scalar("SELECT COUNT(*) FROM medical_leaves"); }
};

TEST_F(MedicalLeaves, StoresNormalisedRowsAndListsThemByEmployeeAndStart) {
  const Json first = create({{"employeeId", "e-z"},
                             {"bazaCalcul", " 3000 "},
                             {"zileBaza", 90},
                             {"sumaAngajator", "100.5"},
                             {"sumaFnuass", "6.5e1"},
                             {"zileFnuass", -3},
                             {"procent", 55}});
  EXPECT_EQ(first["serie"], "CCMAM");
  EXPECT_EQ(first["codIndemnizatie"], "01");
  EXPECT_EQ(first["bazaCalcul"], "3000");
  EXPECT_EQ(first["sumaAngajator"], "100.5");
  EXPECT_EQ(first["sumaFnuass"], "65");
  EXPECT_EQ(first["zileFnuass"], 0);
  EXPECT_EQ(first["locPrescriere"], 1);
  EXPECT_EQ(first["codBoala"], "A09");
  EXPECT_EQ(first.size(), 20u);
  // Maternal risk always carries the disease code RM; other codes take any percentage.
  const Json risk = create({{"codIndemnizatie", "15"},
                            {"codBoala", "X"},
                            {"procent", nullptr},
                            {"dataInceput", "2025-03-20"},
                            {"dataSfarsit", "2025-04-05"},
                            {"dataAcordare", "2025-03-20"}});
  EXPECT_EQ(risk["codBoala"], "RM");
  EXPECT_EQ(risk["procent"], 75);
  const Json second = create({{"dataInceput", "2025-03-11"},
                              {"dataAcordare", "2025-03-11"},
                              {"dataSfarsit", "2025-03-12"}});

  const Json list = ok("list_medical_leaves", {{"companyId", kCompanyA}, {"periodYm", "2025-03"}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], second["id"]);
  EXPECT_EQ(list[1]["id"], risk["id"]);
  EXPECT_EQ(list[2]["id"], first["id"]);
  EXPECT_EQ(ok("list_medical_leaves", {{"companyId", kCompanyB}, {"periodYm", "2025-03"}}),
            Json::array());

  EXPECT_EQ(fails("delete_medical_leave", {{"id", first["id"]}, {"companyId", kCompanyB}}),
            not_found());
  EXPECT_EQ(ok("delete_medical_leave", {{"id", first["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(fails("delete_medical_leave", {{"id", first["id"]}, {"companyId", kCompanyA}}),
            not_found());
  EXPECT_EQ(stored(), 2);
}

TEST_F(MedicalLeaves, RefusesWhatTheRegulationOrTheD112Forbid) {
  const std::string month = "Luna de raportare trebuie să fie în format YYYY-MM.";
  const std::string dates =
      "Datele de început și sfârșit ale concediului sunt obligatorii și trebuie să fie valide.";
  const std::string outside =
      "Perioada concediului trebuie să cuprindă cel puțin o zi din luna de raportare 2025-03.";
  const std::string grant =
      "Data acordării trebuie să fie validă și cel mult egală cu data de început.";
  const std::string minimum65 =
      "Boala obișnuită (cod 01): pentru 8 zile acoperite procentul minim este 65% (OUG 91/2025: "
      "55% ≤7z, 65% 8–14z, 75% ≥15z), dar s-a indicat 55%. Un procent mai mare e permis doar la "
      "continuarea unui episod mai lung.";
  const std::string minimum75 =
      "Boala obișnuită (cod 01): pentru 15 zile acoperite procentul minim este 75% (OUG 91/2025: "
      "55% ≤7z, 65% 8–14z, 75% ≥15z), dar s-a indicat 65%. Un procent mai mare e permis doar la "
      "continuarea unui episod mai lung.";
  const std::string range = "Procentul indemnizației trebuie să fie între 1 și 100.";
  const Json base = {{"bazaCalcul", "3000"}, {"zileBaza", 90}};
  auto with = [](Json a, const Json& b) {
    for (auto it = b.begin(); it != b.end(); ++it) a[it.key()] = it.value();
    return a;
  };
  struct Row {
    Json extra;
    std::string message;
  };
  const Row rows[] = {
      {{{"periodYm", "2025-13"}}, month},
      {{{"periodYm", "2025/03"}}, month},
      {{{"periodYm", "2025-3"}}, month},
      {{{"numar", "  "}}, "Seria și numărul certificatului medical sunt obligatorii."},
      {{{"dataSfarsit", "2025-02-30"}}, dates},
      {{{"dataInceput", nullptr}}, dates},
      {{{"dataInceput", "2025-03-10"}, {"dataSfarsit", "2025-03-09"}},
       "Data de sfârșit nu poate fi înainte de data de început."},
      {{{"dataInceput", "2025-02-10"},
        {"dataSfarsit", "2025-02-28"},
        {"dataAcordare", "2025-02-10"}},
       outside},
      {{{"dataInceput", "2025-04-01"}, {"dataSfarsit", "2025-04-02"}}, outside},
      {{{"dataAcordare", ""}}, "Data acordării certificatului (D_5) este obligatorie."},
      {{{"dataAcordare", "2025-03-02"}}, grant},
      {{{"dataAcordare", "2025-3-1"}}, grant},
      {{{"zileAngajator", nullptr}, {"zileFnuass", -2}},
       "Certificatul trebuie să acopere cel puțin o zi (angajator sau FNUASS)."},
      {{{"bazaCalcul", "3000"}},
       "Numărul de zile pentru baza de calcul trebuie să fie cel puțin 1."},
      {{{"locPrescriere", 5}},
       "Locul de prescriere (D_10) trebuie să fie 1–4 (1 medic, 2 spital, 3 ambulatoriu, 4 CAS)."},
      {{{"codBoala", "ABCD"}}, "Codul de boală (D_23) are maximum 3 caractere."},
      {{{"codBoala", " "}}, "Codul de boală (D_23) este obligatoriu."},
      {{{"procent", 0}}, range},
      {{{"procent", 101}, {"codIndemnizatie", "08"}}, range},
      {{{"procent", 60}},
       "Boala obișnuită (cod 01): procentul trebuie 55%, 65% sau 75% (scala graduală pe zile de "
       "episod, OUG 91/2025)."},
      {{{"zileAngajator", 3}, {"procent", 55}}, minimum65},
      {{{"zileAngajator", 10}, {"procent", 65}}, minimum75},
      {{{"procent", nullptr}},
       "Boala obișnuită (cod 01): selectați procentul indemnizației (55/65/75%)."},
      // 3000 / 90 = 33.33 a day, 333.30 for ten days, one leu of tolerance.
      {with(base, {{"sumaAngajator", "200"}, {"sumaFnuass", "134.31"}}),
       "Indemnizația (334.31 lei) depășește 100% din media zilnică × 10 zile (333.30 lei) — "
       "verificați sumele D_20/D_21."},
      {with(base, {{"sumaAngajator", "79228162514264337593543950335"}, {"sumaFnuass", "1"}}),
       "Baza de calcul sau indemnizațiile sunt prea mari — verificați sumele D_17, D_20 și D_21."},
      {{{"bazaCalcul", "79228162514264337593543950335"},
        {"zileBaza", 1},
        {"zileAngajator", 100},
        {"procent", 75}},
       "Baza de calcul sau indemnizațiile sunt prea mari — verificați sumele D_17, D_20 și D_21."},
      {{{"bazaCalcul", "trei mii"}}, "Baza de calcul invalid — folosiți formatul 123.45."},
      {{{"sumaAngajator", "-1"}}, "Indemnizația angajator nu poate fi negativ."},
      {{{"sumaFnuass", "1,5"}}, "Indemnizația FNUASS invalid — folosiți formatul 123.45."},
      {{{"employeeId", "e-b"}}, "Salariatul nu aparține companiei specificate."},
  };
  for (const Row& r : rows) EXPECT_EQ(create_fails(r.extra), validation(r.message)) << r.extra;
  EXPECT_EQ(stored(), 0);
}

TEST_F(MedicalLeaves, PercentScaleAndCeilingEdges) {
  // Seven days at 55 %, eight at 75 %, a padded code outside the ordinary-illness rules.
  create({{"zileAngajator", 2}, {"procent", 55}, {"dataSfarsit", "2025-03-01"}});
  create({{"zileAngajator", 3},
          {"procent", 75},
          {"dataInceput", "2025-03-02"},
          {"dataAcordare", "2025-03-02"},
          {"dataSfarsit", "2025-03-02"}});
  create({{"codIndemnizatie", " 01"},
          {"procent", 60},
          {"dataInceput", "2025-03-03"},
          {"dataAcordare", "2025-03-03"},
          {"dataSfarsit", "2025-03-03"}});
  // 334.30 is the ceiling plus its one leu: accepted.
  create({{"bazaCalcul", "3000"},
          {"zileBaza", 90},
          {"sumaAngajator", "200"},
          {"sumaFnuass", "134.30"},
          {"dataInceput", "2025-03-04"},
          {"dataAcordare", "2025-03-04"},
          {"dataSfarsit", "2025-03-04"}});
  EXPECT_EQ(stored(), 4);
}

TEST_F(MedicalLeaves, OverlapIsSharingADayNotTouching) {
  create();  // 2025-03-01 .. 2025-03-10
  EXPECT_EQ(create_fails({{"dataInceput", "2025-03-10"},
                          {"dataAcordare", "2025-03-10"},
                          {"dataSfarsit", "2025-03-15"}}),
            validation("Certificatul se suprapune cu un concediu medical existent pentru acest "
                       "salariat."));
  // The overlap is looked for in every month, not only the reporting one.
  EXPECT_EQ(create_fails({{"periodYm", "2025-02"},
                          {"dataInceput", "2025-02-25"},
                          {"dataAcordare", "2025-02-25"},
                          {"dataSfarsit", "2025-03-01"}}),
            validation("Certificatul se suprapune cu un concediu medical existent pentru acest "
                       "salariat."));
  create({{"dataInceput", "2025-03-11"},
          {"dataAcordare", "2025-03-11"},
          {"dataSfarsit", "2025-03-15"}});
  create({{"employeeId", "e-z"}});
  EXPECT_EQ(stored(), 3);
}

}  // namespace
}  // namespace tovanel
