/*
 * Checks that ApplyPlatformDefaults sets QT_XCB_NO_MITSHM to "1" when it is unset and keeps a
 * value that is already there, even an empty one.
 */
#include "app/platform_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kalvestrin {
namespace {

TEST(PlatformDefaults, TurnOffSharedMemoryImagesUnlessTheUserChose) {
  const char* before = std::getenv("QT_XCB_NO_MITSHM");
  // Copied into a string because setenv and unsetenv may invalidate the pointer from getenv.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  for (const char* user : {static_cast<const char*>(nullptr), "0", ""}) {
    if (user) {
      setenv("QT_XCB_NO_MITSHM", user, 1);
    } else {
      unsetenv("QT_XCB_NO_MITSHM");
    }
    ApplyPlatformDefaults();
    const char* now = std::getenv("QT_XCB_NO_MITSHM");
    ASSERT_NE(nullptr, now);
    EXPECT_STREQ(user ? user : "1", now);
  }
  if (saved) {
    setenv("QT_XCB_NO_MITSHM", saved->c_str(), 1);
  } else {
    unsetenv("QT_XCB_NO_MITSHM");
  }
}

}  // namespace
}  // namespace kalvestrin
