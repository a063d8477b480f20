#include "core-lib/src/services/registry_index/photo_keys.h"

#include <gtest/gtest.h>

namespace tessaly::services::registry_index {
namespace {

TEST(SyntheticPhotoUuid, OnlyExactPhotosWithASourceThatIsNotBlank) {
  constexpr const char* kAbc = "BA7816BF-8F01-CFEA-4141-40DE5DAE2223";
  EXPECT_EQ(synthetic_photo_uuid("photo", "abc"), kAbc);
  EXPECT_EQ(synthetic_photo_uuid("photo", "\t abc \n"), kAbc);
  EXPECT_EQ(synthetic_photo_uuid("photo", "\u3000abc\u00a0"), kAbc) << "Unicode white space";
  EXPECT_EQ(synthetic_photo_uuid("Photo", "abc"), std::nullopt);
  EXPECT_EQ(synthetic_photo_uuid("video", "abc"), std::nullopt);
  EXPECT_EQ(synthetic_photo_uuid("photo", std::nullopt), std::nullopt);
  EXPECT_EQ(synthetic_photo_uuid("photo", "  "), std::nullopt);
  EXPECT_NE(synthetic_photo_uuid("photo", "ABC"), synthetic_photo_uuid("photo", "abc"));
  EXPECT_NE(synthetic_photo_uuid("photo", "a/b.jpg"), synthetic_photo_uuid("photo", "a\\b.jpg"));
}

TEST(ParseCoordinateKey, TwoWholeNumbersAroundTheFirstComma) {
  using Key = std::optional<std::pair<std::int64_t, std::int64_t>>;
  const struct {
    const char* text;
    Key want;
  } cases[] = {
      {"12345,-67890", Key{{12345, -67890}}},
      {"+1,+2", Key{{1, 2}}},
      {"0,0", Key{{0, 0}}},
      {"-9223372036854775808,9223372036854775807", Key{{INT64_MIN, INT64_MAX}}},
      {"1,2,3", std::nullopt},
      {"12345", std::nullopt},
      {",5", std::nullopt},
      {"5,", std::nullopt},
      {"1, 2", std::nullopt},
      {"1 ,2", std::nullopt},
      {"12345678901234567890,1", std::nullopt},
      {"9223372036854775808,1", std::nullopt},
      {"-,1", std::nullopt},
      {"+-1,1", std::nullopt},
      {"1,--2", std::nullopt},
      {"1.5,2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_coordinate_key(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tessaly::services::registry_index
