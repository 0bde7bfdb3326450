// A fresh unique directory per test, made current for the test's duration.
// Kept (and its path printed) when the test fails.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "listward-test.XXXXXX").string();
#ifdef _WIN32
    // No mkdtemp: the name is made unique, create_directory keeps it ours.
    ASSERT_EQ(0, _mktemp_s(templ.data(), templ.size() + 1));
    ASSERT_TRUE(std::filesystem::create_directory(templ));
#else
    ASSERT_NE(nullptr, mkdtemp(templ.data()));
#endif
    dir_ = templ;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    if (HasFailure()) {
      std::printf("test files kept in %s\n", dir_.string().c_str());
    } else {
      std::filesystem::remove_all(dir_);
    }
  }
  void Write(const std::string& name, std::string_view bytes) {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};
