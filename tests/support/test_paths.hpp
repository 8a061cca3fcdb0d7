// Where a test keeps its files: a path in GoogleTest's temporary folder named after the running
// test, so that tests that run side by side never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace druvel::test {

// TempDir/druvel-<kind>-<the test's name><ending>.
inline std::filesystem::path test_path(std::string_view kind, std::string_view ending = "")
{
    return std::filesystem::path(::testing::TempDir()) /
           ("druvel-" + std::string(kind) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(ending));
}

// test_path(kind) as an empty folder.
inline std::filesystem::path fresh_test_folder(std::string_view kind)
{
    const std::filesystem::path folder = test_path(kind);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace druvel::test
