/*
 * Fills the target depth and three ranking weights, either by copying values given beforehand or
 * by looping over a one-letter menu on the console. The loop redraws the current values after each
 * reply until a blank one ends it, and every change is written straight into the caller's
 * parameters. Weights go through one helper that turns the reply into a usable number.
 */
#include "selection/setpar.hpp"

#include <string>
#include <string_view>

#include "format/layout.hpp"
#include "terminal/reply.hpp"

namespace velmar::selection {

namespace {

// The prompts in SETPAR spell these defaults out as text, so both must change together.
constexpr float kLengthDefault = 1.0f;
constexpr float kCorrDefault = 1.5f;
constexpr float kSensDefault = 0.5f;

void ask_weight(console::Console& con, std::string_view prompt, float fallback, float& weight) {
  console::write(con.screen, "/, 51X, '(Give -9 for zero weight)', /, ' Relative weight to give to ranking of series'");
  console::ASKNUM(con, prompt, weight);
  // An empty reply gives 0, which means the default; -9 is how zero is asked for.
  if (weight == 0.0f) weight = fallback;
  // Must follow the default test: in the other order -9 would become 0 and then at once the
  // fallback.
  if (weight == -9.0f) weight = 0.0f;
}

}  // namespace

void SETPAR(console::Console& con, Parameters& p, const Parameters* given, std::optional<std::int32_t> eps_target) {
  if (given) {
    // A target found for an EPS wins over the given one: given 20 and found 34, the run uses 34.
    p.target = eps_target.value_or(given->target);
    p.length_weight = given->length_weight;
    p.corr_weight = given->corr_weight;
    p.sens_weight = given->sens_weight;
    return;
  }
  // Only the menu's starting value: option T can replace it, and a reply of 0 or less there sets
  // 20, not the EPS target.
  p.target = eps_target.value_or(20);
  p.length_weight = kLengthDefault;
  p.corr_weight = kCorrDefault;
  p.sens_weight = kSensDefault;
  for (;;) {
    console::write(
        con.screen,
        "/, 1X, 39('[]'), /, /, ' Where sample depth does not exceed the target, all series will be used.', /, "
        "' In the time span where there are more samples than required, a selection', /, "
        "' will be made based on the weighted rank of the series by LENGTH, and', /, "
        "' if MERIDAX output is used, by CORRELATION and SENSITIVITY as well.'");
    // The values must keep the layout's order: the integer target for I8, then the weights for the
    // L, C and S lines.
    console::write(con.screen,
                   "/, ' MENU OPTIONS', T33, 'Current values', /, '   T  Target sample depth', T35, I8, /, /, "
                   "' Weights (relative importance) for ranking series by:', /, "
                   "'   L  Length in years', T36, F7.2, /, '   C  Correlation with other series', T36, F7.2, /, "
                   "'   S  Mean sensitivity', T36, F7.2",
                   p.target, p.length_weight, p.corr_weight, p.sens_weight);
    std::string reply(1, ' ');
    console::ASKRPL(con, "|Option or <CR> to proceed", reply);
    switch (reply[0]) {
      case ' ': return;
      case 'T':
        console::ASKINT(con, "|Provide a target sample depth  <20>", p.target);
        if (p.target <= 0) p.target = 20;
        break;
      case 'L': ask_weight(con, "  by LENGTH in years  <1.0>", kLengthDefault, p.length_weight); break;
      case 'C': ask_weight(con, "  by CORRELATION with other series  <1.5>", kCorrDefault, p.corr_weight); break;
      case 'S': ask_weight(con, "  by Mean SENSITIVITY  <0.5>", kSensDefault, p.sens_weight); break;
      default: break;  // any other letter shows the menu again
    }
  }
}

}  // namespace velmar::selection
