// --layout takes the name of every layout the program knows.
#include <gtest/gtest.h>

#include "commands/command_line.hpp"
#include "datafiles/layouts.hpp"

namespace velmar::commands {
namespace {

// The codes are not all initials: csv is K, since C is compact, and template is P. A name and its
// code therefore have to be checked as a pair.
TEST(LayoutOption, TakesEveryLayoutByName) {
  for (const auto& [name, code] :
       {std::pair{"compact", 'C'}, std::pair{"measurement", 'M'}, std::pair{"index", 'I'}, std::pair{"heidelberg", 'H'},
        std::pair{"template", 'P'}, std::pair{"csv", 'K'}, std::pair{"xml", 'X'}}) {
    const CommandLine cl = parse_command_line({"velmar", "select", "in", "-o", "out", "--layout", name});
    EXPECT_EQ(cl.settings.layout, code) << name;
  }
  try {
    parse_command_line({"velmar", "select", "in", "-o", "out", "--layout", "bogus"});
    ADD_FAILURE() << "bogus was taken";
  } catch (const UsageError& e) {
    // The refusal must list the names that would be taken. Three neighbours in their order are
    // enough to show that the list is there.
    EXPECT_NE(e.message.find("heidelberg, template, csv"), std::string::npos) << e.message;
  }
}

}  // namespace
}  // namespace velmar::commands
