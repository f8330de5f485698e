#include "util/xml.hpp"

#include <gtest/gtest.h>

#include "error/app_error.hpp"

namespace tovanel::util {
namespace {

// Disallowed characters mixed with the allowed controls and a C1 control.
const std::string kMixed =
    "a\x01"
    "b\x0B"
    "c\xEF\xBF\xBE"
    "d\xF0\x9F\xBF\xBF"
    "e\t\n\r\xC2\x85\x7F"
    "f";
const std::string kMixedClean =
    "abcde\t\n\r\xC2\x85\x7F"
    "f";

TEST(XmlCharFilter, BoundariesOfTheDisallowedSet) {
  struct Row {
    char32_t value;
    bool allowed;
  };
  const Row rows[] = {
      {0x00, false},     {0x08, false},     {0x09, true},     {0x0A, true},     {0x0B, false},
      {0x0C, false},     {0x0D, true},      {0x0E, false},    {0x1F, false},    {0x20, true},
      {0x7F, true},      {0x85, true},      {0x9F, true},     {0xD7FF, true},   {0xFDCF, true},
      {0xFDD0, false},   {0xFDEF, false},   {0xFDF0, true},   {0xFFFD, true},   {0xFFFE, false},
      {0xFFFF, false},   {0x10000, true},   {0x1FFFE, false}, {0x1FFFF, false}, {0x10FFFD, true},
      {0x10FFFE, false}, {0x10FFFF, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_xml_char(row.value), row.allowed) << std::hex << static_cast<unsigned>(row.value);
  }
}

TEST(XmlText, EscapeWritesTheFiveEntitiesAndDropsDisallowedCharacters) {
  EXPECT_EQ(xml_escape("a&b\"c<d>e'f"), "a&amp;b&quot;c&lt;d&gt;e&apos;f");
  EXPECT_EQ(xml_escape(kMixed), kMixedClean);
  EXPECT_EQ(xml_escape("Societatea Ăîșț & Fiii"), "Societatea Ăîșț &amp; Fiii");
}

TEST(XmlText, InvalidUtf8BytesAreDropped) {
  // A stray continuation byte, an overlong slash, an encoded surrogate, a cut-off sequence.
  const std::string broken =
      "a\x80"
      "b\xC0\xAF"
      "c\xED\xA0\x80"
      "d\xE2\x82";
  EXPECT_EQ(xml_escape(broken), "abcd");
  EXPECT_EQ(sanitize_xml_text(broken, 10), "abcd");
  EXPECT_EQ(strip_invalid_xml_chars(broken).text(), "abcd");
}

TEST(XmlText, SanitizeCountsKeptScalarValues) {
  EXPECT_EQ(sanitize_xml_text("\x01"
                              "ABCD",
                              3),
            "ABC");
  EXPECT_EQ(sanitize_xml_text("ăîș", 2), "ăî");
  EXPECT_EQ(sanitize_xml_text("ab", 5), "ab");
  EXPECT_EQ(sanitize_xml_text(kMixed, 100), kMixedClean);
  // Nothing is escaped here; the writer does that.
  EXPECT_EQ(sanitize_xml_text("<&>", 3), "<&>");
  // A multi-byte character is never cut in half.
  EXPECT_EQ(sanitize_xml_text("a\xF0\x9F\x98\x80"
                              "b",
                              2),
            "a\xF0\x9F\x98\x80");
}

TEST(XmlText, StripAnswersTheInputItselfWhenClean) {
  const std::string clean = "Strada Mărășești nr. 5 <& \t\n>";
  const StrippedXmlText kept = strip_invalid_xml_chars(clean);
  EXPECT_FALSE(kept.copied());
  EXPECT_EQ(kept.text().data(), clean.data());

  StrippedXmlText stripped = strip_invalid_xml_chars(kMixed);
  EXPECT_TRUE(stripped.copied());
  const StrippedXmlText moved = std::move(stripped);
  EXPECT_EQ(moved.text(), kMixedClean);
}

TEST(XmlWriter, EmptyDocumentIsTheDeclarationAlone) {
  EXPECT_EQ(finish_xml_writer(new_xml_writer()), R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

TEST(XmlWriter, WritesTagsAndAttributesInOrderWithFilteredEscapedValues) {
  XmlWriter w = new_xml_writer();
  write_xml_start(w, "declaratie", {{"xmlns", "urn:exemplu:declaratie"}, {"luna", "3"}});
  write_xml_empty(w, "rand", {{"den", "Firma \"Alfa\" & <Beta>"}, {"obs", "l'\x01x\xEF\xBF\xBF"}});
  write_xml_empty(w, "gol");
  write_xml_start(w, "sectiune");
  write_xml_end(w, "sectiune");
  write_xml_end(w, "declaratie");
  EXPECT_EQ(finish_xml_writer(std::move(w)),
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<declaratie xmlns="urn:exemplu:declaratie" luna="3">)"
            R"(<rand den="Firma &quot;Alfa&quot; &amp; &lt;Beta&gt;" obs="l&apos;x"/>)"
            R"(<gol/><sectiune></sectiune></declaratie>)");
}

TEST(XmlWriter, FailuresAreOtherErrorsWithTheirPrefixes) {
  XmlWriter bad_name = new_xml_writer();
  write_xml_empty(bad_name, "r\xFF");
  try {
    finish_xml_writer(std::move(bad_name));
    ADD_FAILURE() << "invalid UTF-8 accepted";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Other);
    EXPECT_TRUE(e.text().starts_with("XML utf8 error: ")) << e.text();
  }

  XmlWriter w = new_xml_writer();
  const std::string text = finish_xml_writer(std::move(w));
  try {
    write_xml_end(w, "a");
    ADD_FAILURE() << "write after finish accepted";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Other);
    EXPECT_TRUE(e.text().starts_with("XML write error: ")) << e.text();
  }
}

TEST(XmlPrettyPrint, OneElementPerLineTwoSpacesPerDepth) {
  const std::string compact = R"(<?xml version="1.0" encoding="UTF-8"?><a><b x="1"/><c>t</c></a>)";
  EXPECT_EQ(xml_pretty_print(compact),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<a>\n"
            "  <b x=\"1\"/>\n"
            "  <c>t</c>\n"
            "</a>\n");
  EXPECT_EQ(xml_pretty_print("<a><b><c/></b><!-- n --><d></d></a>"),
            "<a>\n  <b>\n    <c/>\n  </b>\n  <!-- n -->\n  <d>\n  </d>\n</a>\n");
  EXPECT_EQ(xml_pretty_print(""), "");
}

TEST(XmlPrettyPrint, ExtraClosingTagStaysAtDepthZero) {
  EXPECT_EQ(xml_pretty_print("<a></a></b><c/>"), "<a>\n</a>\n</b>\n<c/>\n");
}

TEST(XmlPrettyPrint, TextContentIsKeptByteForByte) {
  // Line breaks, blank lines, carriage returns and edge white space inside elements are
  // content: the indenter must only ever break between adjacent tags.
  const std::string text = "  Linia 1\r\n\n   Linia 2  ";
  const std::string compact = "\n<r><obs>" + text + "</obs><p>a <b>x</b> </p></r>\n";
  EXPECT_EQ(xml_pretty_print(compact),
            "<r>\n  <obs>" + text + "</obs>\n  <p>a <b>x</b> </p>\n</r>\n");
}

}  // namespace
}  // namespace tovanel::util
