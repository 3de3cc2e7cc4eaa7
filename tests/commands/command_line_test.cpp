#include "commands/command_line.hpp"
#include "commands/select.hpp"
#include "selection/driver.hpp"

#include <gtest/gtest.h>

namespace velmar::commands {
namespace {

CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velmar");
  return parse_command_line(args);
}

TEST(CommandLine, NoArgumentsOrNamesAreTheDialogue) {
  EXPECT_EQ(parse({}).command, Command::Dialogue);
  const CommandLine cl = parse({"a.rwl", "b.cmp"});
  EXPECT_EQ(cl.command, Command::Dialogue);
  EXPECT_EQ(cl.names, (std::vector<std::string>{"a.rwl", "b.cmp"}));
  EXPECT_EQ(parse({"--", "-odd"}).names, std::vector<std::string>{"-odd"});
  EXPECT_EQ(parse({"-"}).names, std::vector<std::string>{"-"});
}

TEST(CommandLine, SelectTakesEveryAnswerByName) {
  const CommandLine cl = parse({"select",
                                "in.rwl",
                                "-o",
                                "out.cmp",
                                "--report=r.txt",
                                "--layout",
                                "index",
                                "--target",
                                "12",
                                "--length-weight",
                                "0",
                                "--correlation-weight=-1.25",
                                "--sensitivity-weight",
                                "+2",
                                "--include-length",
                                "300",
                                "--exclude-length",
                                "40",
                                "--overwrite",
                                "--log",
                                "x.LOG",
                                "--quiet"});
  EXPECT_EQ(cl.command, Command::Select);
  EXPECT_EQ(cl.data_file, "in.rwl");
  EXPECT_EQ(cl.new_file, "out.cmp");
  EXPECT_EQ(cl.report, "r.txt");
  EXPECT_EQ(cl.log, "x.LOG");
  const SelectionSettings& s = cl.settings;
  EXPECT_EQ(s.layout, 'I');
  EXPECT_EQ(s.params.target, 12);
  EXPECT_EQ(s.params.length_weight, 0.0f) << "0 is a zero weight, not the default";
  EXPECT_EQ(s.params.corr_weight, -1.25f);
  EXPECT_EQ(s.params.sens_weight, 2.0f);
  EXPECT_EQ(s.params.include_length, 300);
  EXPECT_EQ(s.params.exclude_length, 40);
  EXPECT_TRUE(s.overwrite);
  EXPECT_TRUE(s.quiet);
}

TEST(CommandLine, SelectDefaultsAreTheDialoguesEnter) {
  const CommandLine cl = parse({"select", "in.rwl", "-o", "out.cmp"});
  const selection::Parameters& p = cl.settings.params;
  EXPECT_EQ(p.target, 20);
  EXPECT_EQ(p.length_weight, 1.0f);
  EXPECT_EQ(p.corr_weight, 1.5f);
  EXPECT_EQ(p.sens_weight, 0.5f);
  EXPECT_EQ(p.include_length, 0);
  EXPECT_EQ(p.exclude_length, 0);
  EXPECT_EQ(cl.settings.layout, ' ');
  EXPECT_FALSE(cl.settings.overwrite);
  EXPECT_EQ(cl.log, "");
}

TEST(CommandLine, BatchHandsItsSelectionOptionsOn) {
  const CommandLine cl =
      parse({"batch", "a.rwl", "-", "--out-dir", "d", "--target=9", "--jobs", "3", "--overwrite", "--", "-b.rwl"});
  EXPECT_EQ(cl.command, Command::Batch);
  EXPECT_EQ(cl.inputs, (std::vector<std::string>{"a.rwl", "-", "-b.rwl"}));
  EXPECT_EQ(cl.out_dir, "d");
  EXPECT_EQ(cl.jobs, 3);
  EXPECT_EQ(cl.settings.as_given, (std::vector<std::string>{"--target", "9", "--overwrite"}));
}

TEST(CommandLine, BatchTakesAPartOfItsListOrMergesParts) {
  const CommandLine part = parse({"batch", "-", "--out-dir", "d", "--shard", "2/5"});
  EXPECT_EQ(part.shard, 2);
  EXPECT_EQ(part.shards, 5);
  const CommandLine merge = parse({"batch", "--merge=d", "--overwrite"});
  EXPECT_EQ(merge.merge_dir, "d");
  EXPECT_TRUE(merge.settings.overwrite);
}

TEST(CommandLine, UsageErrorsNameTheOption) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"select", "a", "-o", "b", "--target", "-1"}, "--target"},
      {{"select", "a", "-o", "b", "--length-weight", ""}, "--length-weight"},
      {{"select", "a", "-o", "b", "--layout"}, "--layout"},
      {{"batch", "a", "--out-dir", "d", "--jobs", "x"}, "--jobs"},
      {{"batch", "a", "--out-dir", "d", "--log", "x"}, "--log"},
      {{"batch", "a", "--out-dir", "d", "--shard", "0/3"}, "--shard"},
      {{"batch", "a", "--out-dir", "d", "--shard", "4/3"}, "--shard"},
      {{"batch", "a", "--out-dir", "d", "--shard", "3"}, "--shard"},
      {{"batch", "a", "--out-dir", "d", "--shard", "1/x"}, "--shard"},
      {{"batch", "a", "--out-dir", "d", "--shard", "1/3/4"}, "--shard"},
      {{"batch", "--merge", "d", "a"}, "--merge"},
      {{"batch", "--merge", "d", "--out-dir", "e"}, "--merge"},
      {{"select", "a", "-o", "b", "--shard", "1/2"}, "--shard"},
  };
  for (const auto& [args, option] : cases) {
    try {
      parse(args);
      ADD_FAILURE() << option << " was accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(e.message.find(option), std::string::npos) << e.message;
    }
  }
}

// select and the dialogue name the log by one rule: in the new file's
// folder, from its last path component up to its first point.
TEST(LogName, ComesFromTheNewFilesOwnName) {
  const std::pair<const char*, const char*> cases[] = {
      {"ca533sel.cmp", "ca533sel.LOG"},
      {"out/site.cmp", "out/site.LOG"},
      {"a.b/site.v2.cmp", "a.b/site.LOG"},
      {"/work/somewhere/long/site0001.cmp", "/work/somewhere/long/site0001.LOG"},
      {"averyveryverylongname.cmp", "averyveryverylongname.LOG"},
      {"./x.cmp", "./x.LOG"},
      {".hidden.cmp", ".hidden.LOG"},
      {"padded.cmp   ", "padded.LOG"},
      {"noext", "noext.LOG"},
  };
  for (const auto& [new_file, log] : cases) EXPECT_EQ(selection::log_name_for(new_file), log) << new_file;
}

}  // namespace
}  // namespace velmar::commands
