#include "selection/companions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "format/layout.hpp"
#include "format/text.hpp"
#include "format/utf8.hpp"
#include "selection/statistics.hpp"

namespace velmar::selection {

namespace {

// Numbers are formed here, never by the stream, so no locale can group
// digits or change the decimal point.
std::string integer(long long v) { return std::to_string(v); }

// A coordinate with at most two decimals, no trailing zeros.
std::string number(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  std::string s(buf, ec == std::errc() ? end : buf);
  // The test for a point keeps back() off an empty string, which is what a number too long for buf
  // leaves. 31.50 becomes 31.5 and 64.00 becomes 64.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// A computed figure with six decimals; none is an empty field.
std::string figure(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return std::string();
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::fixed, 6);
  std::string text(buf, ec == std::errc() ? end : buf);
  return text == "-0.000000" ? "0.000000" : text;
}

// EPS of year first + k at a depth, from that year's r-bar; by trees, the
// EPS counted in trees.
std::optional<double> eps_at(const SelectionSummary& s, const std::vector<int>& depth, std::size_t k) {
  if (s.by_trees()) {
    const auto& by_trees = &depth == &s.selection ? s.eps_trees_selection : s.eps_trees_collection;
    return k < by_trees.size() ? by_trees[k] : std::nullopt;
  }
  if (k >= s.rbar.size() || !s.rbar[k]) return std::nullopt;
  return eps(depth[k], *s.rbar[k]);
}

std::optional<double> at(const std::vector<std::optional<double>>& v, std::size_t k) {
  return k < v.size() ? v[k] : std::nullopt;
}

// The score as the log's ranking shows it (F7.0 rounds halves away from
// zero), without the field's width limit.
std::string score_text(float score) { return std::isfinite(score) ? integer(std::llround(score)) : std::string(); }

// XML 1.0 admits no other characters, not even as references; the top needs no limit here because
// utf8_at stops at U+10FFFF.
bool xml_char(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         cp >= 0x10000;
}

// Plot geometry in user units.
constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr double kLeft = 64;
constexpr double kRight = 776;
constexpr double kTop = 72;
constexpr double kBottom = 336;
// Title, subtitle and legend rows above the plot; a second legend row for
// the EPS lines.
constexpr double kTitleRow = 18;
constexpr double kSubtitleRow = 34;
constexpr double kLegendRow = 50;
constexpr double kLegendRowStep = 14;

// Every line differs from every other in dash pattern, width or grey, so
// that a greyscale print keeps them apart: a wide pale band, long dashes,
// dots, dash-dots, short dashes, a thin solid line.
constexpr const char* kCollectionStyle = "stroke=\"#8fb8de\" stroke-width=\"4\"";
constexpr const char* kSelectionStyle = "stroke=\"#b03a2e\" stroke-width=\"2\" stroke-dasharray=\"9 3\"";
constexpr const char* kTargetStyle = "stroke=\"#000000\" stroke-width=\"1.2\" stroke-dasharray=\"2 3\"";
constexpr const char* kEpsCollectionStyle = "stroke=\"#6a3d9a\" stroke-width=\"1.4\" stroke-dasharray=\"7 2 2 2\"";
constexpr const char* kEpsSelectionStyle = "stroke=\"#e08214\" stroke-width=\"2.4\" stroke-dasharray=\"3 2\"";
constexpr const char* kEpsWantedStyle = "stroke=\"#2e8b57\" stroke-width=\"1\"";
constexpr const char* kEpsWantedColour = "#2e8b57";
constexpr const char* kShadeColour = "#f9eeb0";

// A target this many times the highest depth or more stays off the scale,
// which then fits the depths alone.
constexpr double kTargetReach = 1.5;

// Year labels closer than this to the first or last year's label give way.
constexpr double kLabelRoom = 36;

// The smallest step of 1, 2 or 5 times a power of ten that cuts range into
// at most max_steps steps.
long long nice_step(long long range, int max_steps) {
  // Tries 1, 2, 5, 10, 20 and so on. For range 137 and 10 steps, 10 covers only 100, so the answer
  // is 20; a range of 0 or less gives 1.
  for (long long power = 1;; power *= 10)
    for (long long m : {1, 2, 5})
      if (range <= m * power * max_steps) return m * power;
}

// Rounds towards minus infinity where C++ division rounds towards zero, which matters for negative
// years: floor_div(-76, 20) is -4, not -3.
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Plot {
  int first = 0;
  int years = 0;
  long long depth_max = 1;
  double left = kLeft, right = kRight, top = kTop, bottom = kBottom;
  double x(long long year) const { return left + (right - left) * double(year - first) / double(years); }
  double y(long long depth) const { return bottom - (bottom - top) * double(depth) / double(depth_max); }
};

// A real as the log's F fields round it, without the field's blanks.
std::string fixed(float v, int decimals) {
  const std::string field = console::format_fixed(v, 16, decimals);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}
std::string weight(float w) { return fixed(w, 2); }
std::string fraction(float v) { return fixed(v, 3); }

// Under the title: what the selection was asked for.
std::string subtitle(const SelectionSummary& s) {
  return "Weights: length " + weight(s.length_weight) + ", correlation " + weight(s.corr_weight) + ", sensitivity " +
         weight(s.sens_weight) + "; target " + integer(s.target) + "; " +
         (s.has_report() ? "report " + xml_text(s.report_name)
          : s.figures()  ? std::string("no report, figures computed from the series")
                         : std::string("no report"));
}

// A step line: year first + k is drawn at its depth from its own start to
// the start of the next year; points only where the depth changes.
std::string step_points(const Plot& p, const std::vector<int>& depth) {
  // Depths 3, 3, 5 from 1900 give the points (1900, 3), (1902, 3), (1902, 5), (1903, 5). At least
  // one year is needed, as the closing point reads the last depth.
  std::string pts;
  auto add = [&](long long year, int d) {
    if (!pts.empty()) pts += ' ';
    pts += number(p.x(year)) + "," + number(p.y(d));
  };
  for (int k = 0; k < p.years; ++k) {
    if (k == 0) {
      add(p.first, depth[0]);
    } else if (depth[k] != depth[k - 1]) {
      add(p.first + k, depth[k - 1]);
      add(p.first + k, depth[k]);
    }
  }
  add(static_cast<long long>(p.first) + p.years, depth[p.years - 1]);
  return pts;
}

std::string line(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) +
         "\"/>";
}

// body goes in as it is, so a caller must pass text that is already escaped.
std::string text(double x, double y, const std::string& body, const std::string& extra = "") {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + body + "</text>";
}

void shading(std::ostream& out, const Plot& p, const SelectionSummary& s) {
  out << "<g id=\"below-target\" fill=\"" << kShadeColour << "\" stroke=\"none\">\n";
  // Neighbouring years below target share one rectangle. With target 10 and depths 12, 8, 9, 11
  // from 1900 it runs from 1901 to 1903, the end of 1902; a year exactly at target stays unshaded.
  for (int k = 0; k < p.years;) {
    if (s.selection[static_cast<std::size_t>(k)] >= s.target) {
      ++k;
      continue;
    }
    const int start = k;
    while (k < p.years && s.selection[static_cast<std::size_t>(k)] < s.target) ++k;
    const double x0 = p.x(p.first + start), x1 = p.x(static_cast<long long>(p.first) + k);
    out << "<rect x=\"" << number(x0) << "\" y=\"" << number(kTop) << "\" width=\"" << number(x1 - x0) << "\" height=\""
        << number(kBottom - kTop) << "\"/>\n";
  }
  out << "</g>\n";
}

void depth_axis(std::ostream& out, const Plot& p, long long step) {
  out << "<g id=\"depth-ticks\" font-size=\"12\" text-anchor=\"end\">\n";
  // depth_max is a multiple of step, so the last tick falls on the top of the frame.
  for (long long d = 0; d <= p.depth_max; d += step) {
    const double y = p.y(d);
    out << "<g class=\"tick\"><g stroke=\"#dddddd\">" << line(kLeft, y, kRight, y) << "</g><g stroke=\"#000000\">"
        << line(kLeft - 5, y, kLeft, y) << "</g>" << text(kLeft - 8, y + 4, integer(d)) << "</g>\n";
  }
  out << "</g>\n";
}

// Round years, and the first and the last year of the span; a round year
// too near either of those gives way to it.
std::vector<long long> year_ticks(const Plot& p) {
  const long long first = p.first, last = first + p.years - 1, end = last + 1;
  const long long step = nice_step(p.years, 10);
  std::vector<long long> ticks{first};
  for (long long year = floor_div(first + step - 1, step) * step; year <= end; year += step) {
    if (year == first || year == last) continue;
    if (p.x(year) - p.x(first) < kLabelRoom || std::abs(p.x(last) - p.x(year)) < kLabelRoom) continue;
    ticks.push_back(year);
  }
  if (last != first) ticks.push_back(last);
  std::sort(ticks.begin(), ticks.end());
  return ticks;
}

void year_axis(std::ostream& out, const Plot& p, bool grid) {
  out << "<g id=\"year-ticks\" font-size=\"12\" text-anchor=\"middle\">\n";
  for (long long year : year_ticks(p)) {
    const double x = p.x(year);
    out << "<g class=\"tick\">";
    if (grid) out << "<g stroke=\"#dddddd\">" << line(x, p.top, x, p.bottom) << "</g>";
    out << "<g stroke=\"#000000\">" << line(x, p.bottom, x, p.bottom + 5) << "</g>"
        << text(x, p.bottom + 19, integer(year)) << "</g>\n";
  }
  out << "</g>\n";
}

// A legend of rows under the subtitle, each centred; widths estimated from
// the text at 12 units (about 6.6 units a character in a sans-serif face).
// An entry is a line swatch (its style) or a box (its fill); its class
// "swatch" lets a reader find it.
struct LegendEntry {
  std::string label, line_style, fill;
};

void legend(std::ostream& out, const std::vector<std::vector<LegendEntry>>& rows) {
  constexpr double kSwatch = 24, kGap = 6, kSpacing = 26, kChar = 6.6;
  out << "<g id=\"legend\" font-size=\"12\">\n";
  double y = kLegendRow;
  for (const std::vector<LegendEntry>& entries : rows) {
    double total = 0;
    for (const LegendEntry& e : entries) total += kSwatch + kGap + kChar * double(e.label.size()) + kSpacing;
    total -= kSpacing;
    double x = (kWidth - total) / 2;
    for (const LegendEntry& e : entries) {
      if (e.line_style.empty())
        out << "<rect class=\"swatch\" x=\"" << number(x) << "\" y=\"" << number(y - 6) << "\" width=\""
            << number(kSwatch) << "\" height=\"10\" fill=\"" << e.fill
            << "\" stroke=\"#555555\" stroke-width=\"0.5\"/>";
      else
        out << "<g class=\"swatch\" " << e.line_style << ">" << line(x, y - 1, x + kSwatch, y - 1) << "</g>";
      out << text(x + kSwatch + kGap, y + 3, e.label) << "\n";
      x += kSwatch + kGap + kChar * double(e.label.size()) + kSpacing;
    }
    y += kLegendRowStep;
  }
  out << "</g>\n";
}

// The site is the data file's own name; a folder it was read from goes in
// small type at the foot, where it cannot crowd the title.
std::string site_name(const std::string& data_name) {
  const std::size_t slash = data_name.find_last_of('/');
  return slash == std::string::npos || slash + 1 == data_name.size() ? data_name : data_name.substr(slash + 1);
}

void source_line(std::ostream& out, const SelectionSummary& s, double x, double y) {
  if (site_name(s.data_name) == s.data_name) return;
  out << text(x, y, "File: " + xml_text(s.data_name), " id=\"source\" font-size=\"9\" fill=\"#555555\"") << "\n";
}

void heading_lines(std::ostream& out, const std::string& heading, const SelectionSummary& s) {
  out << text(kWidth / 2.0, kTitleRow, heading, " font-size=\"16\" font-weight=\"bold\" text-anchor=\"middle\"") << "\n"
      << text(kWidth / 2.0, kSubtitleRow, subtitle(s), " id=\"subtitle\" font-size=\"12\" text-anchor=\"middle\"")
      << "\n";
}

void svg_start(std::ostream& out, int height, const std::string& heading) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << kWidth << ' ' << height << "\" font-family=\"sans-serif\">\n"
      << "<title>" << heading << "</title>\n"
      << "<rect width=\"" << kWidth << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n";
}

// The statuses of the series picture: a solid dark fill, a mid orange hatch
// and pale grey dots, whose greys stay far apart even where a bar is too
// thin to show its pattern.
struct StatusLook {
  char status;
  const char* name;   // class of the bars
  const char* label;  // in the legend
  const char* fill;
};
constexpr StatusLook kLooks[] = {
    {'L', "taken-for-length", "Taken for length", "#0b2a40"},
    {'N', "taken-for-depth", "Taken for sample depth", "url(#hatch)"},
    {'X', "omitted", "Omitted", "url(#dots)"},
};

const StatusLook& look_of(char status) {
  for (const StatusLook& l : kLooks)
    if (l.status == status) return l;
  return kLooks[2];
}

// EPS, when r-bar was computed: on a second axis from 0 to 1 at the right,
// a step line for the collection and one for the selection, broken where a
// year has no EPS, and the EPS wanted as a line of its own.

double eps_y(double e) { return kBottom - (kBottom - kTop) * std::clamp(e, 0.0, 1.0); }

// A figure of each year (value_at(k) for year first + k) as steps on the
// EPS axis; a year without one breaks the line.
template <class ValueAt>
std::string steps_on_eps_axis(const Plot& p, ValueAt value_at) {
  std::string d;
  bool drawing = false;
  for (int k = 0; k < p.years; ++k) {
    const std::optional<double> v = value_at(static_cast<std::size_t>(k));
    if (!v) {
      drawing = false;
      continue;
    }
    const std::string y = number(eps_y(*v));
    d += (drawing ? " L" : (d.empty() ? "M" : " M")) + number(p.x(p.first + k)) + "," + y;
    d += " L" + number(p.x(static_cast<long long>(p.first) + k + 1)) + "," + y;
    drawing = true;
  }
  return d;
}

std::string eps_steps(const Plot& p, const SelectionSummary& s, const std::vector<int>& depth) {
  return steps_on_eps_axis(p, [&](std::size_t k) { return eps_at(s, depth, k); });
}

// By trees: the selection's SSS on the EPS axis, the threshold of the
// reliable period, and that period as a band along the top of the plot,
// one strip for the collection and one for the selection.
constexpr const char* kSssStyle = "stroke=\"#1f78b4\" stroke-width=\"1.8\" stroke-dasharray=\"12 2 2 2 2 2\"";
constexpr const char* kReliableColour = "#b2df8a";

void reliable_band(std::ostream& out, const Plot& p, const char* id, std::optional<int> from, double y) {
  if (!from) return;
  const double x0 = p.x(*from), x1 = p.x(static_cast<long long>(p.first) + p.years);
  out << "<rect id=\"" << id << "\" x=\"" << number(x0) << "\" y=\"" << number(y) << "\" width=\"" << number(x1 - x0)
      << "\" height=\"5\" fill=\"" << kReliableColour << "\" stroke=\"#33a02c\" stroke-width=\"0.5\"/>\n";
}

void trees_overlay(std::ostream& out, const Plot& p, const SelectionSummary& s) {
  const std::string d = steps_on_eps_axis(p, [&](std::size_t k) { return at(s.sss, k); });
  out << "<path id=\"sss-selection\" fill=\"none\" " << kSssStyle << " d=\"" << d << "\"/>\n";
  const double y = eps_y(s.reliable);
  out << "<g id=\"reliable-threshold\" stroke=\"#33a02c\" stroke-width=\"1\" stroke-dasharray=\"6 2 1 2\">"
      << line(kLeft, y, kRight, y) << "</g>"
      << text(kRight - 4, y - 4, "threshold " + figure(s.reliable).substr(0, 5),
              " font-size=\"10\" fill=\"#33a02c\" text-anchor=\"end\"")
      << "\n";
  reliable_band(out, p, "reliable-collection", s.reliable_from_collection, kTop + 1);
  reliable_band(out, p, "reliable-selection", s.reliable_from_selection, kTop + 7);
}

void eps_overlay(std::ostream& out, const Plot& p, const SelectionSummary& s) {
  if (s.rbar.empty() || p.years <= 0) return;
  out << "<g id=\"eps-ticks\" font-size=\"10\" text-anchor=\"start\">\n";
  for (int tenth = 0; tenth <= 10; tenth += 2) {
    const double y = eps_y(tenth / 10.0);
    out << "<g stroke=\"#000000\">" << line(kRight, y, kRight + 4, y) << "</g>"
        << text(kRight + 5, y + 3, tenth == 10 ? "1" : "0." + integer(tenth)) << "\n";
  }
  out << "</g>\n";
  out << text(kRight + 10, kTop - 4, "EPS", " id=\"eps-axis-title\" font-size=\"11\" text-anchor=\"middle\"") << "\n";
  for (const auto& [id, depth, style] : {std::tuple{"eps-collection", &s.collection, kEpsCollectionStyle},
                                         std::tuple{"eps-selection", &s.selection, kEpsSelectionStyle}})
    out << "<path id=\"" << id << "\" fill=\"none\" " << style << " d=\"" << eps_steps(p, s, *depth) << "\"/>\n";
  if (s.eps_wanted) {
    const double y = eps_y(*s.eps_wanted);
    out << "<g id=\"eps-wanted\" " << kEpsWantedStyle << ">" << line(kLeft, y, kRight, y) << "</g>"
        << text(kLeft + 4, y - 4, "EPS " + figure(s.eps_wanted).substr(0, 5),
                std::string(" font-size=\"10\" fill=\"") + kEpsWantedColour + "\"")
        << "\n";
  }
  if (s.by_trees()) trees_overlay(out, p, s);
}

// The EPS lines' legend row, when they are drawn; by trees, shorter words
// make room for the SSS and the reliable period.
std::vector<LegendEntry> eps_legend(const SelectionSummary& s) {
  if (s.rbar.empty() || s.years() <= 0) return {};
  const bool trees = s.by_trees();
  std::vector<LegendEntry> row = {{trees ? "EPS collection" : "EPS of the collection", kEpsCollectionStyle, ""},
                                  {trees ? "EPS selection" : "EPS of the selection", kEpsSelectionStyle, ""}};
  if (trees) row.push_back({"SSS selection", kSssStyle, ""});
  if (s.eps_wanted) row.push_back({"EPS wanted, " + figure(s.eps_wanted).substr(0, 5), kEpsWantedStyle, ""});
  if (trees) row.push_back({"Reliable period", "", kReliableColour});
  return row;
}

}  // namespace

int SelectionSummary::selected() const {
  return static_cast<int>(
      std::count_if(series.begin(), series.end(), [](const SeriesSummary& r) { return r.included(); }));
}

SelectionSummary summarise(const std::string& data_name, const std::string& report_name, YearSpan span,
                           const Parameters& p, int ns, const SeriesTable& rows, const DepthColumn& collection,
                           const DepthColumn& selection, const SelectionStatus& status) {
  SelectionSummary s;
  s.data_name = console::trimmed(data_name);
  s.report_name = console::trimmed(report_name);
  s.span = span;
  s.target = p.target;
  s.length_weight = p.length_weight;
  s.corr_weight = p.corr_weight;
  s.sens_weight = p.sens_weight;
  const int years = std::clamp(span.years(), 0, std::min(collection.size(), selection.size()));
  for (int pos = 1; pos <= years; ++pos) {
    s.collection.push_back(collection[pos]);
    s.selection.push_back(selection[pos]);
  }
  for (int i = 1; i <= std::min({ns, rows.size(), status.size()}); ++i) {
    const SeriesRow& r = rows[i];
    s.series.push_back({i, console::trimmed(r.id), r.first, r.last, r.length, r.score, status[i], r.corr, r.sens});
  }
  return s;
}

std::string csv_field(const std::string& text) {
  // A leading blank is quoted too, so a blank status appears as a quoted space instead of looking
  // empty. Inner quotes are doubled: a"b becomes "a""b".
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos || (!text.empty() && text[0] == ' ');
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string xml_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto [n, cp] = console::utf8_at(text, i);
    if (n == 0 || !xml_char(cp)) {
      out += "\xEF\xBF\xBD";
      i += n == 0 ? 1 : n;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

void write_depth_csv(std::ostream& out, const SelectionSummary& s) {
  const bool with_eps = !s.rbar.empty(), trees = s.by_trees();
  out << "year,collection,selection,target" << (with_eps ? ",rbar" : "") << (trees ? ",rbar_bt,rbar_wt,rbar_eff" : "")
      << (with_eps ? ",eps_collection,eps_selection" : "") << (trees ? ",trees_collection,trees_selection,sss" : "")
      << '\n';
  for (int k = 0; k < s.years(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    out << integer(static_cast<long long>(s.span.first) + k) << ',' << integer(s.collection[i]) << ','
        << integer(s.selection[i]) << ',' << integer(s.target);
    if (with_eps) out << ',' << figure(at(s.rbar, i));
    if (trees)
      out << ',' << figure(at(s.rbar_bt, i)) << ',' << figure(at(s.rbar_wt, i)) << ',' << figure(at(s.rbar_eff, i));
    if (with_eps) out << ',' << figure(eps_at(s, s.collection, i)) << ',' << figure(eps_at(s, s.selection, i));
    if (trees)
      out << ',' << integer(i < s.trees_collection.size() ? s.trees_collection[i] : 0) << ','
          << integer(i < s.trees_selection.size() ? s.trees_selection[i] : 0) << ',' << figure(at(s.sss, i));
    out << '\n';
  }
}

void write_series_csv(std::ostream& out, const SelectionSummary& s) {
  const bool trees = s.by_trees();
  out << "seq,id,first,last,length,score,corr,sens,status,included" << (trees ? ",tree,core" : "") << '\n';
  for (std::size_t k = 0; k < s.series.size(); ++k) {
    const SeriesSummary& r = s.series[k];
    // The figures that ranked: the report's as the log shows them, or those
    // computed from the series in full.
    std::string corr, sens;
    if (s.has_report()) {
      corr = fraction(r.report_corr);
      sens = fraction(r.report_sens);
    } else if (s.figures()) {
      corr = figure(k < s.computed_corr.size() ? s.computed_corr[k] : std::nullopt);
      sens = figure(k < s.computed_sens.size() ? s.computed_sens[k] : std::nullopt);
    }
    out << integer(r.seq) << ',' << csv_field(r.id) << ',' << integer(r.first) << ',' << integer(r.last) << ','
        << integer(r.length) << ',' << score_text(r.score) << ',' << corr << ',' << sens << ','
        << csv_field(std::string(1, r.status)) << ',' << (r.included() ? "TRUE" : "FALSE");
    if (trees)
      out << ',' << csv_field(k < s.tree.size() ? s.tree[k] : std::string()) << ','
          << csv_field(k < s.core.size() ? s.core[k] : std::string());
    out << '\n';
  }
}

void write_depth_svg(std::ostream& out, const SelectionSummary& s) {
  Plot p;
  p.first = s.span.first;
  p.years = s.years();
  long long highest = 0;
  for (int d : s.collection) highest = std::max<long long>(highest, d);
  for (int d : s.selection) highest = std::max<long long>(highest, d);
  const bool target_on_scale = highest == 0 || double(s.target) < kTargetReach * double(highest);
  if (target_on_scale) highest = std::max<long long>(highest, s.target);
  // Room above the highest depth, so that no curve runs along the frame.
  const long long depth_step = nice_step(highest + 1, 8);
  p.depth_max = (highest + depth_step) / depth_step * depth_step;

  const std::string heading =
      "Sample depth of " + xml_text(site_name(s.data_name)) + ": collection and selection, target " + integer(s.target);
  svg_start(out, kHeight, heading);
  if (p.years > 0) {
    shading(out, p, s);
    depth_axis(out, p, depth_step);
    year_axis(out, p, false);
    out << "<polyline id=\"collection\" fill=\"none\" " << kCollectionStyle << " stroke-linejoin=\"round\" points=\""
        << step_points(p, s.collection) << "\"/>\n"
        << "<polyline id=\"selection\" fill=\"none\" " << kSelectionStyle << " points=\"" << step_points(p, s.selection)
        << "\"/>\n";
    if (s.target > 0 && target_on_scale)
      out << "<g id=\"target\" " << kTargetStyle << ">" << line(kLeft, p.y(s.target), kRight, p.y(s.target))
          << "</g>\n";
    else if (s.target > 0)
      out << "<g id=\"target\" class=\"off-scale\">"
          << text(kRight - 6, kTop + 16, "Target " + integer(s.target) + " is above the scale",
                  " font-size=\"12\" text-anchor=\"end\"")
          << "</g>\n";
  } else {
    out << text(kWidth / 2.0, (kTop + kBottom) / 2, "No years to show", " font-size=\"14\" text-anchor=\"middle\"")
        << "\n";
  }
  out << "<rect x=\"" << number(kLeft) << "\" y=\"" << number(kTop) << "\" width=\"" << number(kRight - kLeft)
      << "\" height=\"" << number(kBottom - kTop) << "\" fill=\"none\" stroke=\"#000000\"/>\n";
  heading_lines(out, heading, s);
  out << text((kLeft + kRight) / 2, kHeight - 14, "Year", " font-size=\"13\" text-anchor=\"middle\"") << "\n"
      << text(20, (kTop + kBottom) / 2, s.depth_in_trees ? "Sample depth (trees)" : "Sample depth (series)",
              " font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 20 " + number((kTop + kBottom) / 2) +
                  ")\"")
      << "\n";
  std::vector<std::vector<LegendEntry>> rows = {
      {{"Collection, " + integer(static_cast<long long>(s.series.size())) + " series", kCollectionStyle, ""},
       {"Selection, " + integer(s.selected()) + " series", kSelectionStyle, ""},
       {"Target " + integer(s.target), kTargetStyle, ""},
       {"Selection below target", "", kShadeColour}}};
  if (std::vector<LegendEntry> eps = eps_legend(s); !eps.empty()) rows.push_back(eps);
  legend(out, rows);
  eps_overlay(out, p, s);
  source_line(out, s, 4, kHeight - 3);
  out << "</svg>\n";
}

void write_series_svg(std::ostream& out, const SelectionSummary& s) {
  const int n = static_cast<int>(s.series.size());
  // Rows of 14 units, thinner from 65 series on so that the bars keep to
  // 900 units; a label on every row that has room for one, else on every
  // 2nd, 5th, 10th, ... row.
  constexpr double kRowMax = 14, kBarsMax = 900, kLabelMin = 10;
  const double row = n > 0 ? std::min(kRowMax, kBarsMax / n) : kRowMax;
  int every = 1;
  for (int m = 1; row * every < kLabelMin; m *= 10)
    for (int k : {1, 2, 5})
      if (row * every < kLabelMin) every = k * m;
  Plot p;
  p.first = s.span.first;
  p.years = s.years();
  p.left = 74;
  p.top = kTop;
  p.bottom = kTop + row * std::max(n, 1);
  const int height = static_cast<int>(std::ceil(p.bottom + 52));

  const std::string heading = "Series of " + xml_text(site_name(s.data_name)) + " in series order: " + integer(n) +
                              " in the collection, " + integer(s.selected()) + " selected";
  svg_start(out, height, heading);
  out << "<defs>\n"
      << "<pattern id=\"hatch\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\" "
         "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#e08214\"/>"
         "<rect width=\"1.6\" height=\"6\" fill=\"#7a3d00\"/></pattern>\n"
      << "<pattern id=\"dots\" patternUnits=\"userSpaceOnUse\" width=\"4\" height=\"4\">"
         "<rect width=\"4\" height=\"4\" fill=\"#e6e6e6\"/><rect x=\"1\" y=\"1\" width=\"1.5\" height=\"1.5\" "
         "fill=\"#a0a0a0\"/></pattern>\n"
      << "</defs>\n";
  if (p.years > 0 && n > 0) {
    year_axis(out, p, true);
    const double bar = std::max(0.6, row * 0.72);
    out << "<g id=\"bars\" stroke=\"none\">\n";
    for (int k = 0; k < n; ++k) {
      const SeriesSummary& r = s.series[static_cast<std::size_t>(k)];
      const StatusLook& look = look_of(r.status);
      const double x0 = p.x(r.first), x1 = p.x(static_cast<long long>(r.last) + 1);
      out << "<rect id=\"bar-" << r.seq << "\" class=\"" << look.name << "\" x=\"" << number(x0) << "\" y=\""
          << number(p.top + row * k + (row - bar) / 2) << "\" width=\"" << number(std::max(0.0, x1 - x0))
          << "\" height=\"" << number(bar) << "\" fill=\"" << look.fill << "\"><title>" << r.seq << ' '
          << xml_text(r.id) << ' ' << r.first << '-' << r.last << ": " << look.label << "</title></rect>\n";
    }
    out << "</g>\n";
    const double font = std::min(10.0, row * every - 1);
    out << "<g id=\"labels\" font-size=\"" << number(font) << "\" text-anchor=\"end\">\n";
    for (int k = 0; k < n; k += every) {
      const SeriesSummary& r = s.series[static_cast<std::size_t>(k)];
      out << text(p.x(r.first) - 3, p.top + row * k + row / 2 + font * 0.35, xml_text(r.id)) << "\n";
    }
    out << "</g>\n";
  } else {
    out << text(kWidth / 2.0, p.top + 20, "No series to show", " font-size=\"14\" text-anchor=\"middle\"") << "\n";
  }
  out << "<rect x=\"" << number(p.left) << "\" y=\"" << number(p.top) << "\" width=\"" << number(p.right - p.left)
      << "\" height=\"" << number(p.bottom - p.top) << "\" fill=\"none\" stroke=\"#000000\"/>\n";
  heading_lines(out, heading, s);
  out << text((p.left + p.right) / 2, height - 12, "Year", " font-size=\"13\" text-anchor=\"middle\"") << "\n";
  std::vector<LegendEntry> entries;
  for (const StatusLook& l : kLooks) {
    const auto count = std::count_if(s.series.begin(), s.series.end(),
                                     [&](const SeriesSummary& r) { return &look_of(r.status) == &l; });
    entries.push_back({std::string(l.label) + ", " + integer(count), "", l.fill});
  }
  legend(out, {entries});
  source_line(out, s, 4, height - 3);
  out << "</svg>\n";
}

}  // namespace velmar::selection
