// A company's tokens in the credential store: pieces of at most 2000 bytes, the meta
// entry in both layouts, lost counts and left-over pieces.

#include "anaf/token_store.hpp"

#include <gtest/gtest.h>

namespace tovanel::anaf {
namespace {

const std::string kSvc(kTokenService);

class TokenStore : public ::testing::Test {
 protected:
  void put(const std::string& account, const std::string& text) { store.set(kSvc, account, text); }
  bool has(const std::string& account) { return store.get(kSvc, account).has_value(); }
  std::string at(const std::string& account) { return store.get(kSvc, account).value_or("<none>"); }
  MemoryCredentialStore store;
};

TEST(TokenPiecesTest, CutAtCharacterBoundaries) {
  const std::string two_byte = "\xC8\x99";  // ș
  struct Case {
    std::string value;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"", {}},
      {std::string(2000, 'a'), {2000}},
      {std::string(2001, 'a'), {2000, 1}},
      // The two-byte letter sits on bytes 2000 and 2001 (from 1): it moves whole.
      {std::string(1999, 'a') + two_byte, {1999, 2}},
      {std::string(4500, 'a'), {2000, 2000, 500}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const auto& p : cut_token_value(c.value)) {
      sizes.push_back(p.size());
      joined += p;
    }
    EXPECT_EQ(sizes, c.sizes) << c.value.size();
    EXPECT_EQ(joined, c.value);
  }
}

TEST_F(TokenStore, SaveAndLoadRoundTripWithLongTokens) {
  const TokenBundle bundle{std::string(4100, 'x') + "ț", std::string(10, 'r'), 1'900'000'000};
  ASSERT_TRUE(save_company_token(store, "c1", bundle).ok());
  EXPECT_EQ(at("c1"), R"({"expires_at":1900000000,"chunked":true})");
  EXPECT_EQ(at("c1::at::n"), "3");
  EXPECT_EQ(at("c1::rt::n"), "1");
  EXPECT_EQ(load_company_token(store, "c1"), bundle);
  EXPECT_FALSE(load_company_token(store, "c2").has_value());
}

TEST_F(TokenStore, MetaEntryLayouts) {
  struct Case {
    const char* meta;
    std::optional<TokenBundle> expected;
  } cases[] = {
      {R"({"access_token":"a","refresh_token":"r","expires_at":5})", TokenBundle{"a", "r", 5}},
      {R"({"expires_at":5})", std::nullopt},
      {R"({"expires_at":5,"chunked":false,"access_token":"a","refresh_token":"r"})",
       TokenBundle{"a", "r", 5}},
      {R"( {"access_token":"a","refresh_token":"r","expires_at":5} )", TokenBundle{"a", "r", 5}},
      {R"({"access_token":"a","refresh_token":"r","expires_at":5}x)", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at":"5"})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","expires_at":9223372036854775808})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    MemoryCredentialStore fresh;
    fresh.set(kSvc, "c1", c.meta);
    EXPECT_EQ(load_company_token(fresh, "c1"), c.expected) << c.meta;
  }
}

TEST_F(TokenStore, OlderLayoutIsRewrittenOnSave) {
  put("c1", R"({"access_token":"a","refresh_token":"r","expires_at":5})");
  ASSERT_TRUE(save_company_token(store, "c1", {"a2", "r2", 7}).ok());
  EXPECT_EQ(at("c1"), R"({"expires_at":7,"chunked":true})");
  EXPECT_EQ(load_company_token(store, "c1"), (TokenBundle{"a2", "r2", 7}));
}

TEST_F(TokenStore, MissingPieceOrEmptyTokenLoadsAsAbsent) {
  put("c1", R"({"expires_at":5,"chunked":true})");
  put("c1::at::n", "1");
  put("c1::at::0", "a");
  put("c1::rt::n", "1");
  EXPECT_FALSE(load_company_token(store, "c1").has_value());

  ASSERT_TRUE(save_company_token(store, "c2", {"a", "", 5}).ok());
  EXPECT_EQ(at("c2::rt::n"), "0");
  EXPECT_FALSE(has("c2::rt::0"));
  EXPECT_FALSE(load_company_token(store, "c2").has_value());
}

TEST_F(TokenStore, CountEntryReading) {
  struct Case {
    std::optional<std::string> count;
    std::string expected;  // "<none>" for absent
  } cases[] = {
      {std::nullopt, "p0p1p2"},  // count lost: the pieces are scanned
      {"+3", "p0p1p2"},         {" 3 ", "p0p1p2"}, {"2", "p0p1"},   {"-3", "p0p1p2"},
      {"x", "p0p1p2"},          {"0", "<none>"},   {"4", "<none>"},  // piece 3 missing
  };
  for (const auto& c : cases) {
    MemoryCredentialStore fresh;
    for (int i = 0; i < 3; ++i) fresh.set(kSvc, "k::" + std::to_string(i), "p" + std::to_string(i));
    if (c.count) fresh.set(kSvc, "k::n", *c.count);
    EXPECT_EQ(read_token_entry(fresh, "k").value_or("<none>"), c.expected) << c.count.value_or("-");
  }
}

TEST_F(TokenStore, RewriteShorterValueDropsOldPieces) {
  ASSERT_TRUE(write_token_entry(store, "k", std::string(5000, 'a')).ok());
  EXPECT_EQ(at("k::n"), "3");
  ASSERT_TRUE(write_token_entry(store, "k", "b").ok());
  EXPECT_EQ(at("k::n"), "1");
  EXPECT_EQ(at("k::0"), "b");
  EXPECT_FALSE(has("k::1"));
  EXPECT_FALSE(has("k::2"));
}

TEST_F(TokenStore, DeleteStopsAfterFourMisses) {
  for (int i : {0, 1, 2, 6}) put("k::" + std::to_string(i), "p");
  put("k::n", "3");
  for (int i : {0, 5}) put("j::" + std::to_string(i), "p");
  delete_token_entry(store, "k");
  delete_token_entry(store, "j");
  for (int i : {0, 1, 2, 6}) EXPECT_FALSE(has("k::" + std::to_string(i))) << i;
  EXPECT_FALSE(has("k::n"));
  EXPECT_FALSE(has("j::0"));
  EXPECT_TRUE(has("j::5"));
}

TEST_F(TokenStore, WriteFailuresNameTheAccountAndStop) {
  ASSERT_TRUE(save_company_token(store, "c1", {"old-a", "old-r", 5}).ok());
  store.fail_set_with("c1::rt", "Platform secure storage failure: locked");
  auto saved = save_company_token(store, "c1", {"new-a", "new-r", 9});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "keychain write 'c1::rt::0': Platform secure storage failure: locked");
  // What was written before the failure stands; the meta entry is the old one.
  EXPECT_EQ(at("c1::at::0"), "new-a");
  EXPECT_EQ(at("c1"), R"({"expires_at":5,"chunked":true})");

  MemoryCredentialStore down;
  down.fail_with("Couldn't access platform secure storage: no service");
  EXPECT_FALSE(load_company_token(down, "c1").has_value());
  delete_company_token(down, "c1");  // never fails
  EXPECT_EQ(save_company_token(down, "c1", {"a", "r", 1}).error(),
            "keychain write 'c1::at::0': Couldn't access platform secure storage: no service");
}

}  // namespace
}  // namespace tovanel::anaf
