// A console driven by strings, inside a fresh working folder that also
// serves as HOME, so the colour file and the files opened never touch the
// real ones.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "terminal/console.hpp"

namespace velmar::console::testing {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-console-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    home_ = dir_ / "home";
    work_ = dir_ / "work";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(work_);
    std::filesystem::current_path(work_);
  }
  void TearDown() override {
    con_.reset();
    std::filesystem::current_path(saved_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // A console whose keyboard gives these lines.
  Console& console(const std::string& replies) {
    in_.str(replies);
    in_.clear();
    out_.str("");
    con_ = std::make_unique<Console>(out_, in_);
    con_->colour_dirs_home = home_.string();
    return *con_;
  }
  std::string screen() const { return out_.str(); }

  static void put_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
  }
  static std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_, home_, work_;

 private:
  std::filesystem::path saved_cwd_;
  std::istringstream in_;
  std::ostringstream out_;
  std::unique_ptr<Console> con_;
};

inline std::string esc(std::string_view s) { return "\x1b" + std::string(s); }

}  // namespace velmar::console::testing
