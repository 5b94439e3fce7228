#include "core/sha256.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(gf_sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(gf_sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks: the padding spills into a second block.
  EXPECT_EQ(gf_sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(gf_sha256Hex(std::string(1'000'000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

class Sha256FileTest : public hcy::test::InTempFolder {};

TEST_F(Sha256FileTest, FileDigestMatchesTheBytesDigest) {
  const std::string bytes(200'000, '\x7f');
  hcy::test::writeFile("installer.exe", bytes);
  EXPECT_EQ(gf_sha256FileHex("installer.exe"), gf_sha256Hex(bytes));
  EXPECT_FALSE(gf_sha256FileHex("missing.exe").has_value());
}

}  // namespace
