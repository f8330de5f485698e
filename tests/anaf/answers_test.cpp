#include "anaf/answers.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tovanel::anaf {
namespace {

using Kind = UploadAnswer::Kind;

constexpr const char* kProlog = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::string upload_header(const std::string& inside) {
  return std::string(kProlog) + "\r\n<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" " +
         inside;
}

TEST(UploadAnswer, AcceptedRefusedOrUnreadable) {
  struct Case {
    const char* name;
    std::string body;
    Kind kind;
    std::string text;  // empty: not compared (a reader's own error)
  };
  const Case cases[] = {
      {"xml accepted",
       upload_header(R"(dateResponse="202108051140" ExecutionStatus="0" index_incarcare="3828"/>)"),
       Kind::Accepted, "3828"},
      {"xml refused with its messages",
       upload_header("dateResponse=\"202210121019\" ExecutionStatus=\"1\">\r\n"
                     "    <Errors errorMessage=\"CIF introdus= 123a nu este un numar\"/>\r\n"
                     "    <Errors errorMessage=\"Al doilea\"/>\r\n</header>"),
       Kind::Refused, "CIF introdus= 123a nu este un numar; Al doilea"},
      {"xml refused without a message", upload_header(R"(ExecutionStatus="1"/>)"), Kind::Refused,
       "fără detalii"},
      {"xml without an index", upload_header(R"(ExecutionStatus="0"/>)"), Kind::Unreadable, ""},
      {"xml of another document", std::string(kProlog) + "<Invoice/>", Kind::Unreadable, ""},
      {"json accepted, other members ignored",
       R"({"x":1,"dateResponse":{"index_incarcare":"4567","y":[]}})", Kind::Accepted, "4567"},
      {"json empty index kept", R"({"dateResponse":{"index_incarcare":""}})", Kind::Accepted, ""},
      {"json numeric index", R"({"dateResponse":{"index_incarcare":4567}})", Kind::Unreadable, ""},
      {"json key given twice", R"({"dateResponse":{"index_incarcare":"1","index_incarcare":"2"}})",
       Kind::Unreadable, ""},
      {"json without dateResponse", R"({"index_incarcare":"1"})", Kind::Unreadable, ""},
      {"empty body", "", Kind::Unreadable, ""},
      {"html error page", "<html><body>Bad gateway", Kind::Unreadable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UploadAnswer answer = read_upload_answer(c.body);
    EXPECT_EQ(answer.kind, c.kind) << answer.text;
    if (!c.text.empty() || c.kind == Kind::Accepted) {
      EXPECT_EQ(answer.text, c.text);
    }
    if (c.kind == Kind::Unreadable) {
      EXPECT_FALSE(answer.text.empty());
    }
  }
}

TEST(UploadAnswer, ExternalEntitiesAreNeverRead) {
  const std::filesystem::path secret =
      std::filesystem::temp_directory_path() / "tovanel_answers_entity.txt";
  std::ofstream(secret) << "MARKER-FROM-DISK";
  const std::string body = std::string(kProlog) + "<!DOCTYPE header [<!ENTITY x SYSTEM \"file://" +
                           secret.string() +
                           "\">]><header ExecutionStatus=\"0\" index_incarcare=\"&x;\"/>";
  const UploadAnswer answer = read_upload_answer(body);
  std::filesystem::remove(secret);
  EXPECT_EQ(answer.text.find("MARKER"), std::string::npos) << answer.text;
}

TEST(StatusAnswer, ReadsTheStateFromXmlAndJson) {
  const std::string status_ns = "<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\" ";
  struct Case {
    const char* name;
    std::string body;
    StatusResponse expected;
  };
  const Case cases[] = {
      {"xml ok",
       std::string(kProlog) + "\n" + status_ns + R"(stare="ok" id_descarcare="1234"/>)",
       {"ok", std::nullopt, "1234", std::nullopt}},
      {"xml nok",
       status_ns + R"(stare="nok" id_descarcare="123"/>)",
       {"nok", std::nullopt, "123", std::nullopt}},
      {"xml processing",
       status_ns + R"(stare="in prelucrare"/>)",
       {"in prelucrare", std::nullopt, std::nullopt, std::nullopt}},
      {"json with every member",
       R"(  {"stare":"nok","descriere":"d","index_incarcare":"5001","erori":"e","x":1} )",
       {"nok", "d", "5001", "e"}},
      {"json nulls are absent",
       R"({"stare":"ok","descriere":null,"index_incarcare":null})",
       {"ok", std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = read_status_answer(c.body);
    ASSERT_TRUE(std::holds_alternative<StatusResponse>(answer)) << std::get<std::string>(answer);
    EXPECT_EQ(std::get<StatusResponse>(answer), c.expected);
  }
}

TEST(StatusAnswer, FailureTexts) {
  struct Case {
    const char* name;
    std::string body;
    std::string prefix;
  };
  const Case cases[] = {
      {"json without stare", R"({"descriere":"x"})", "JSON status invalid: "},
      {"json stare of another type", R"({"stare":5})", "JSON status invalid: "},
      {"json with trailing text", R"({"stare":"ok"} x)", "JSON status invalid: "},
      {"not a document", "nimic", "JSON status invalid: "},
      {"empty", "", "JSON status invalid: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = read_status_answer(c.body);
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    const std::string& text = std::get<std::string>(answer);
    EXPECT_TRUE(text.starts_with(c.prefix)) << text;
    EXPECT_GT(text.size(), c.prefix.size()) << text;
  }
  // The service's own refusal (no rights, unknown index) is shown as it says it.
  const auto refused = read_status_answer(
      "<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\">\n"
      "    <Errors errorMessage=\"Nu exista factura cu id_incarcare= 15000\"/>\n</header>");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "Eroare ANAF: Nu exista factura cu id_incarcare= 15000");
}

}  // namespace
}  // namespace tovanel::anaf
