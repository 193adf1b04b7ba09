#pragma once
// A file path of the running test's own: CTest runs tests in parallel processes, so shared
// names in the temporary folder would overwrite each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace bm::test {

inline std::string scratchFile(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string who = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : who)
    if (c == '/') c = '_';
  return ::testing::TempDir() + "/" + who + "-" + std::to_string(::getpid()) + "-" + name;
}

}  // namespace bm::test
