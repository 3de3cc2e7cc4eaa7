/*
 * Feeds lists of words to parse_command_line and checks either the CommandLine that comes back or
 * the message of the UsageError thrown. The first tests fix the command, its names and its
 * settings by hand-written cases, and one test checks how a log's name is made from the new file's
 * name. The later tests walk option_table() itself, building for each option a command line it
 * belongs to and others it does not, so an option added to the table is tested with no new case
 * here. The last tests cover signs before numbers and mistyped commands, where the check for an
 * existing file is passed in.
 */
#include "commands/command_line.hpp"
#include "commands/select.hpp"
#include "selection/driver.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velmar::commands {
namespace {

// Puts the program's name in front, as parse_command_line expects it in the first place. The list
// is taken by value, so the caller's own words stay as they were.
CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velmar");
  return parse_command_line(args);
}

// With no command word the words are file names for the dialogue. After "--" a word with a leading
// dash is a name too, and a lone "-" is a name even without it.
TEST(CommandLine, NoArgumentsOrNamesAreTheDialogue) {
  EXPECT_EQ(parse({}).command, Command::Dialogue);
  const CommandLine cl = parse({"a.rwl", "b.cmp"});
  EXPECT_EQ(cl.command, Command::Dialogue);
  EXPECT_EQ(cl.names, (std::vector<std::string>{"a.rwl", "b.cmp"}));
  EXPECT_EQ(parse({"--", "-odd"}).names, std::vector<std::string>{"-odd"});
  EXPECT_EQ(parse({"-"}).names, std::vector<std::string>{"-"});
}

// Mixes the two spellings, a value as the next word and a value after "=", so that both must end
// in the same fields. A value may begin with a sign: -1.25 after "=" and +2 as a word of its own
// are read as numbers, not as options.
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
  // Exact comparison holds because -1.25 has an exact binary form, as have the other weights used
  // here.
  EXPECT_EQ(s.params.corr_weight, -1.25f);
  EXPECT_EQ(s.params.sens_weight, 2.0f);
  EXPECT_EQ(s.params.include_length, 300);
  EXPECT_EQ(s.params.exclude_length, 40);
  EXPECT_TRUE(s.overwrite);
  EXPECT_TRUE(s.quiet);
}

// Only the two files are given, so each value below is one the parser filled in. The layout stays
// a blank and the log an empty name when their options are absent.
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

// A lone "-" stays among the inputs in its place, and what follows "--" is an input even with a
// leading dash.
TEST(CommandLine, BatchHandsItsSelectionOptionsOn) {
  const CommandLine cl =
      parse({"batch", "a.rwl", "-", "--out-dir", "d", "--target=9", "--jobs", "3", "--overwrite", "--", "-b.rwl"});
  EXPECT_EQ(cl.command, Command::Batch);
  EXPECT_EQ(cl.inputs, (std::vector<std::string>{"a.rwl", "-", "-b.rwl"}));
  EXPECT_EQ(cl.out_dir, "d");
  EXPECT_EQ(cl.jobs, 3);
  // as_given holds the selection options only, so --out-dir and --jobs are missing from it. A
  // value joined by "=" is split off: --target=9 becomes the two words --target and 9.
  EXPECT_EQ(cl.settings.as_given, (std::vector<std::string>{"--target", "9", "--overwrite"}));
}

// In 2/5 the first number is the part and the second the count of parts. A merge takes its folder
// from --merge and needs neither inputs nor --out-dir.
TEST(CommandLine, BatchTakesAPartOfItsListOrMergesParts) {
  const CommandLine part = parse({"batch", "-", "--out-dir", "d", "--shard", "2/5"});
  EXPECT_EQ(part.shard, 2);
  EXPECT_EQ(part.shards, 5);
  const CommandLine merge = parse({"batch", "--merge=d", "--overwrite"});
  EXPECT_EQ(merge.merge_dir, "d");
  EXPECT_TRUE(merge.settings.overwrite);
}

TEST(CommandLine, UsageErrorsNameTheOption) {
  // Each pair is a command line and the option its message must name. Parts count from 1, so of
  // three parts both 0/3 and 4/3 are out of range. Some options are good only elsewhere: --log and
  // --chronology are refused to batch but taken by select. Where two targets exclude each other,
  // as --target-sss with --target or with --target-eps, the message must name --target-sss,
  // whichever comes first.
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
      {{"select", "a", "-o", "b", "--ids", "3,2"}, "--ids"},
      {{"select", "a", "-o", "b", "--ids", "3,0,1"}, "--ids"},
      {{"select", "a", "-o", "b", "--ids", "4,3,2"}, "--ids"},
      {{"select", "a", "-o", "b", "--ids", "3,x,1"}, "--ids"},
      {{"--depth-unit", "cores"}, "--depth-unit"},
      {{"select", "a", "-o", "b", "--reliable", "0"}, "--reliable"},
      {{"select", "a", "-o", "b", "--target-sss", "1.5"}, "--target-sss"},
      {{"select", "a", "-o", "b", "--target-sss", "0.9", "--target", "5"}, "--target-sss"},
      {{"select", "a", "-o", "b", "--target-eps", "0.8", "--target-sss", "0.9"}, "--target-sss"},
      {{"batch", "a", "--out-dir", "d", "--chronology", "x"}, "--chronology"},
      {{"--chronology", "x"}, "--chronology"},
      {{"select", "a", "-o", "b", "--master", "scaled"}, "--master"},
      {{"--statistics", "computed", "--master", "field"}, "--master"},
  };
  // ADD_FAILURE records the miss and lets the loop go on, so one run shows every case that was
  // wrongly taken. An exception of another type is not caught here and fails the test.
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
  // Points at the start belong to the name, and the cut is at the first point after them:
  // .hidden.cmp keeps .hidden, while .rwl has no later point and is kept whole. For "..." nothing
  // is cut either, and adding .LOG gives four points. A point in a folder does not count, so
  // a.b/site.v2.cmp keeps a.b/ and loses .v2.cmp. Long names are not shortened.
  const std::pair<const char*, const char*> cases[] = {
      {"ca533sel.cmp", "ca533sel.LOG"},
      {"out/site.cmp", "out/site.LOG"},
      {"a.b/site.v2.cmp", "a.b/site.LOG"},
      {"/work/somewhere/long/site0001.cmp", "/work/somewhere/long/site0001.LOG"},
      {"averyveryverylongname.cmp", "averyveryverylongname.LOG"},
      {"./x.cmp", "./x.LOG"},
      {".hidden.cmp", ".hidden.LOG"},
      {".rwl", ".rwl.LOG"},
      {"..rwl", "..rwl.LOG"},
      {"out/..site.cmp", "out/..site.LOG"},
      {"...", "....LOG"},
      {"padded.cmp   ", "padded.LOG"},
      {"noext", "noext.LOG"},
  };
  for (const auto& [new_file, log] : cases) EXPECT_EQ(selection::log_name_for(new_file), log) << new_file;
}

TEST(CommandLine, TreeOptions) {
  const CommandLine cl = parse({"select", "a", "-o", "b", "--ids", "3,2,1", "--depth-unit=trees", "--reliable", "1",
                                "--target-sss", "0.9", "--chronology", "c.crn"});
  const selection::StatisticsOptions& s = cl.settings.statistics;
  EXPECT_EQ(s.ids.kind, selection::IdsRule::Kind::Counts);
  // One sum checks three fields: 3 for the site, 10 times 2 for the tree and 100 times 1 for the
  // core make 123. Counts stored in the reverse order would make 321.
  EXPECT_EQ(s.ids.site + 10 * s.ids.tree + 100 * s.ids.core, 123);
  EXPECT_TRUE(s.depth_in_trees);
  // The threshold 1 is taken, though 0 is refused among the usage errors. Without the option it is
  // 0.85, as checked below.
  EXPECT_EQ(s.reliable_threshold(), 1.0);
  EXPECT_EQ(s.target_sss, 0.9);
  EXPECT_EQ(s.chronology, "c.crn");
  EXPECT_EQ(parse({"--ids", "auto", "x.rwl"}).settings.statistics.ids.kind, selection::IdsRule::Kind::Auto);
  EXPECT_EQ(parse({"select", "a", "-o", "b"}).settings.statistics.reliable_threshold(), 0.85);
  // Plain select asks for nothing by tree, so trees() must be false until some tree option is
  // given.
  EXPECT_FALSE(parse({"select", "a", "-o", "b"}).settings.statistics.trees());
}

}  // namespace
}  // namespace velmar::commands

namespace velmar::commands {
namespace {

// A command line in which `o` is taken, with `tail` after it.
std::vector<std::string> in_its_command(const OptionSpec& o, std::vector<std::string> tail) {
  // The where field is a set of bits. An option of both select and batch is tried under select,
  // and one of neither gets no command word, which makes the line the dialogue's. The tail goes
  // last, so an option put there without its value has no following word that could be taken for
  // one.
  std::vector<std::string> args;
  if ((o.where & kSelect) != 0)
    args = {"select", "in.rwl", "-o", "out.cmp"};
  else if ((o.where & kBatch) != 0)
    args = {"batch", "in.rwl", "--out-dir", "d"};
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

// Gives the message of the UsageError. A line that is accepted gives "(taken)", which holds no
// option's name, so a search for the name in it fails the test that asked.
std::string refusal(const std::vector<std::string>& args) {
  try {
    parse(args);
  } catch (const UsageError& e) {
    return e.message;
  }
  return "(taken)";
}

TEST(OptionTable, EveryOptionIsInTheHelp) {
  for (const OptionSpec& o : option_table()) {
    // The blanks on both sides make the match a whole word. Without them --target would be found
    // inside --target-eps, and its own missing entry would go unseen.
    EXPECT_NE(kHelpText.find(std::string(" ") + o.name + " "), std::string::npos) << o.name;
    // An empty short name means the option has none.
    if (*o.short_name != '\0') {
      EXPECT_NE(kHelpText.find(std::string(o.short_name) + ", "), std::string::npos);
    }
    // Only the first line of an option's help is looked for, so the help text may set the later
    // lines differently. With no line end in it, find gives npos and substr takes the whole text.
    EXPECT_NE(kHelpText.find(std::string_view(o.help).substr(0, std::string_view(o.help).find('\n'))),
              std::string::npos)
        << o.name;
  }
}

// Every refusal names its option: a value missing, a value its kind cannot
// read, a value given to a flag, an option outside its command.
TEST(OptionTable, EveryRefusalNamesItsOption) {
  for (const OptionSpec& o : option_table()) {
    if ((o.where & kAlone) != 0) continue;
    const std::string name = o.name;
    std::vector<std::vector<std::string>> refused;
    if (o.kind == ValueKind::None) {
      // A flag takes no value, so even "=yes" must be refused.
      refused.push_back(in_its_command(o, {name + "=yes"}));
    } else {
      // The name comes last on the line, so its value is missing.
      refused.push_back(in_its_command(o, {name}));
      // Text is left out because x1 is a good value for it.
      if (o.kind != ValueKind::Text) refused.push_back(in_its_command(o, {name, "x1"}));
      if (o.kind == ValueKind::Whole || o.kind == ValueKind::Real) {
        // Doubled signs and nan are tried for both kinds of number, since a reader that hands the
        // word to a library routine unchecked could let nan through.
        refused.push_back(in_its_command(o, {name, "+-1"}));
        refused.push_back(in_its_command(o, {name, "++1"}));
        refused.push_back(in_its_command(o, {name + "=nan"}));
      }
      if (o.kind == ValueKind::Whole) {
        refused.push_back(in_its_command(o, {name, "0.5"}));
        // One below the lowest value allowed: a low of 1 gives the word 0. The cast makes
        // to_string write a whole number without decimals, so the word is refused for its range
        // and not for its form.
        refused.push_back(in_its_command(o, {name, std::to_string(static_cast<long long>(o.low) - 1)}));
      }
    }
    // The three lines stand for select, batch and, with no words at all, the dialogue. Those are
    // the places where an option can be out of place.
    for (const std::vector<std::string>& outside :
         {std::vector<std::string>{"select", "in.rwl", "-o", "out.cmp"}, {"batch", "in.rwl", "--out-dir", "d"}, {}}) {
      const unsigned where = outside.empty() ? kDialogue : outside[0] == "select" ? kSelect : kBatch;
      // A place that the option's bits include is passed over, since there the option is good.
      if ((o.where & where) != 0) continue;
      std::vector<std::string> args = outside;
      // The value is joined by "=", so the option is complete and the refusal can only come from
      // where it stands or from the value 1 itself.
      args.push_back(name + (o.kind == ValueKind::None ? "" : "=1"));
      refused.push_back(args);
    }
    for (const std::vector<std::string>& args : refused) {
      const std::string message = refusal(args);
      // Each message is searched for the long name, which is the form used in all the lines built
      // above.
      EXPECT_NE(message.find(name), std::string::npos) << args.back() << ": " << message;
    }
  }
}

// One sign rule for every number: a leading "+" is taken as by the dialogue's
// own readers, a lone or doubled sign is not.
TEST(OptionTable, APlusIsTakenByEveryNumber) {
  // Each case carries its own function to pick the field, because the fields lie in different
  // places and have different types, all widened to double. The values read as weights, 1 and
  // 0.25, are exact in a float, so widening them leaves the comparison true. The last case shows
  // the upper bound on jobs: 999 is not refused but brought down to 256.
  const struct {
    std::vector<std::string> args;
    std::function<double(const CommandLine&)> value;
    double expected;
  } cases[] = {
      {{"select", "a", "-o", "b", "--target", "+12"},
       [](const CommandLine& c) { return c.settings.params.target; },
       12},
      {{"select", "a", "-o", "b", "--include-length=+300"},
       [](const CommandLine& c) { return c.settings.params.include_length; },
       300},
      {{"select", "a", "-o", "b", "--length-weight", "+1"},
       [](const CommandLine& c) { return c.settings.params.length_weight; },
       1},
      {{"select", "a", "-o", "b", "--correlation-weight", "+.25"},
       [](const CommandLine& c) { return c.settings.params.corr_weight; },
       0.25},
      {{"select", "a", "-o", "b", "--target-eps", "+0.8"},
       [](const CommandLine& c) { return *c.settings.statistics.target_eps; },
       0.8},
      {{"--target-eps", "+0.85"}, [](const CommandLine& c) { return *c.settings.statistics.target_eps; }, 0.85},
      {{"batch", "a", "--out-dir", "d", "--jobs", "+3"}, [](const CommandLine& c) { return c.jobs; }, 3},
      {{"batch", "a", "--out-dir", "d", "--jobs", "999"}, [](const CommandLine& c) { return c.jobs; }, 256},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.value(parse(c.args)), c.expected) << c.args.back();
    // The value is handed on to batch's runs as written.
    if (c.args[0] == "batch" && c.args[4] != "--jobs") {
      EXPECT_EQ(parse(c.args).settings.as_given.back(), c.args.back());
    }
  }
  // Besides the signs this tries blanks before, after and inside the number. strtod passes over a
  // leading blank, so " 0.8" is refused only if the word is checked before or beside such a
  // reader.
  for (const char* bad : {"+", "-", "+-0.8", "-+0.8", "++0.8", "+ 0.8", " 0.8", "0.8 "})
    EXPECT_NE(refusal({"select", "a", "-o", "b", "--target-eps", bad}).find("--target-eps"), std::string::npos) << bad;
}

// A first word that is no file is a mistyped command when it is near one,
// or when what follows is no dialogue's: the message names the nearest.
TEST(OptionTable, AnUnknownCommandNamesTheNearest) {
  // These answer the question whether a file of that name exists, so the outcome does not hang on
  // what lies in the folder where the tests run.
  const auto none = [](const std::string&) { return false; };
  const auto all = [](const std::string&) { return true; };
  // "selec" and "Batch" stand alone and are refused for being near a command, a difference in case
  // being near enough. "run" is near none, but --target after it is no dialogue option, so it is
  // refused as well. Its expected text stops before the nearest name, which leaves that choice
  // open.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"selct", "in.rwl", "-o", "x.cmp"}, "unknown command selct; the nearest command is select"},
      {{"selec"}, "unknown command selec; the nearest command is select"},
      {{"bach", "a.rwl", "--out-dir", "d"}, "unknown command bach; the nearest command is batch"},
      {{"Batch"}, "unknown command Batch; the nearest command is batch"},
      {{"run", "a.rwl", "--target", "5"}, "unknown command run; the nearest command is"},
      {{"elect", "--bogus"}, "unknown command elect; the nearest command is select"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "velmar");
    try {
      parse_command_line(args, none);
      ADD_FAILURE() << c.args[0] << " was taken";
    } catch (const UsageError& e) {
      // rfind with position 0 can match only at the start, so the message must begin with these
      // words and may go on after them.
      EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
    }
  }
  // A file of that name, a word far from every command, or a name with a
  // point or a folder is the dialogue's as before.
  EXPECT_EQ(parse_command_line({"velmar", "selct"}, all).names, std::vector<std::string>{"selct"});
  // "newsite" has no file either, but it is far from both commands and nothing follows it, so it
  // remains a name.
  EXPECT_EQ(parse_command_line({"velmar", "newsite"}, none).names, std::vector<std::string>{"newsite"});
  EXPECT_EQ(parse_command_line({"velmar", "selct.cmp"}, none).names, std::vector<std::string>{"selct.cmp"});
  // "out/sel" holds a folder, so it is not weighed as a command although -o follows. The complaint
  // must then be about -o.
  try {
    parse_command_line({"velmar", "out/sel", "-o"}, none);
    ADD_FAILURE();
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, "-o: not an option of the dialogue");
  }
}

}  // namespace
}  // namespace velmar::commands
