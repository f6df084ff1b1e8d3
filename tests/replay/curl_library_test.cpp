// libcurl as the world client opens it at its first exchange: the real library found whole, and a
// file that is missing or is some other library refused with a reason that names it.

#include "replay/world/curl_library.h"

#include <gtest/gtest.h>

namespace {

TEST(CurlLibrary, TheSystemsLibcurlIsFoundWithEveryCall) {
  const CurlOpened& opened = OpenedCurl();
  ASSERT_NE(opened.library, nullptr) << opened.failure;
  EXPECT_TRUE(opened.failure.empty());
  CURL* handle = opened.library->easyInit();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(opened.library->easySetopt(handle, CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
  opened.library->easyCleanup(handle);
  EXPECT_STREQ(opened.library->easyStrerror(CURLE_OK), "No error");
}

TEST(CurlLibrary, AMissingOrForeignFileIsRefusedByName) {
  const CurlOpened missing = OpenCurl("libspindropper-no-such-curl.so.4");
  EXPECT_EQ(missing.library, nullptr);
  EXPECT_NE(missing.failure.find("the world table needs libcurl, and "
                                 "libspindropper-no-such-curl.so.4 could not be opened: "),
            std::string::npos)
      << missing.failure;

  const CurlOpened foreign = OpenCurl("libm.so.6");
  EXPECT_EQ(foreign.library, nullptr);
  EXPECT_EQ(foreign.failure,
            "libm.so.6 is not the libcurl the world table needs: it has no curl_global_init");
}

}  // namespace
