#include "selection/companions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "console/text.hpp"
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

// EPS of year first + k at a depth, from that year's r-bar.
std::optional<double> eps_at(const SelectionSummary& s, const std::vector<int>& depth, std::size_t k) {
  if (k >= s.rbar.size() || !s.rbar[k]) return std::nullopt;
  return eps(depth[k], *s.rbar[k]);
}

// The score as the log's ranking shows it (F7.0 rounds halves away from
// zero), without the field's width limit.
std::string score_text(float score) { return std::isfinite(score) ? integer(std::llround(score)) : std::string(); }

// Length and code point of the UTF-8 sequence at i; 0 when the bytes there
// are not one (overlong forms and surrogates included).
std::size_t utf8_at(const std::string& s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool xml_char(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         cp >= 0x10000;
}

// Plot geometry in user units.
constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr double kLeft = 64;
constexpr double kRight = 776;
constexpr double kTop = 60;
constexpr double kBottom = 336;

constexpr const char* kCollectionColour = "#8fb8de";
constexpr const char* kSelectionColour = "#c0392b";
constexpr const char* kTargetColour = "#222222";
constexpr const char* kShadeColour = "#f9eeb0";

// The smallest step of 1, 2 or 5 times a power of ten that cuts range into
// at most max_steps steps.
long long nice_step(long long range, int max_steps) {
  for (long long power = 1;; power *= 10)
    for (long long m : {1, 2, 5})
      if (range <= m * power * max_steps) return m * power;
}

long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Plot {
  int first = 0;
  int years = 0;
  long long depth_max = 1;
  double x(long long year) const { return kLeft + (kRight - kLeft) * double(year - first) / double(years); }
  double y(long long depth) const { return kBottom - (kBottom - kTop) * double(depth) / double(depth_max); }
};

// A step line: year first + k is drawn at its depth from its own start to
// the start of the next year; points only where the depth changes.
std::string step_points(const Plot& p, const std::vector<int>& depth) {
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

std::string text(double x, double y, const std::string& body, const std::string& extra = "") {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + body + "</text>";
}

void shading(std::ostream& out, const Plot& p, const SelectionSummary& s) {
  out << "<g id=\"below-target\" fill=\"" << kShadeColour << "\" stroke=\"none\">\n";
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
  for (long long d = 0; d <= p.depth_max; d += step) {
    const double y = p.y(d);
    out << "<g class=\"tick\"><g stroke=\"#dddddd\">" << line(kLeft, y, kRight, y) << "</g><g stroke=\"#000000\">"
        << line(kLeft - 5, y, kLeft, y) << "</g>" << text(kLeft - 8, y + 4, integer(d)) << "</g>\n";
  }
  out << "</g>\n";
}

void year_axis(std::ostream& out, const Plot& p) {
  const long long end = static_cast<long long>(p.first) + p.years;
  const long long step = nice_step(p.years, 10);
  out << "<g id=\"year-ticks\" font-size=\"12\" text-anchor=\"middle\">\n";
  for (long long year = floor_div(p.first + step - 1, step) * step; year <= end; year += step) {
    const double x = p.x(year);
    out << "<g class=\"tick\"><g stroke=\"#000000\">" << line(x, kBottom, x, kBottom + 5) << "</g>"
        << text(x, kBottom + 19, integer(year)) << "</g>\n";
  }
  out << "</g>\n";
}

// The legend in one row under the title, centred; widths estimated from the
// text at 12 units (about 6.6 units a character in a sans-serif face).
void legend(std::ostream& out, const SelectionSummary& s) {
  struct Entry {
    std::string label, swatch;
  };
  const std::vector<Entry> entries = {
      {"Collection", std::string("stroke=\"") + kCollectionColour + "\" stroke-width=\"4\""},
      {"Selection", std::string("stroke=\"") + kSelectionColour + "\" stroke-width=\"1.5\""},
      {"Target " + integer(s.target), std::string("stroke=\"") + kTargetColour + "\" stroke-dasharray=\"6 4\""},
      {"Selection below target", ""},
  };
  constexpr double kSwatch = 24, kGap = 6, kSpacing = 26, kChar = 6.6, kRow = 46;
  double total = 0;
  for (const Entry& e : entries) total += kSwatch + kGap + kChar * double(e.label.size()) + kSpacing;
  total -= kSpacing;
  double x = (kWidth - total) / 2;
  out << "<g id=\"legend\" font-size=\"12\">\n";
  for (const Entry& e : entries) {
    if (e.swatch.empty())
      out << "<rect x=\"" << number(x) << "\" y=\"" << number(kRow - 6) << "\" width=\"" << number(kSwatch)
          << "\" height=\"10\" fill=\"" << kShadeColour << "\"/>";
    else
      out << "<g " << e.swatch << ">" << line(x, kRow - 1, x + kSwatch, kRow - 1) << "</g>";
    out << text(x + kSwatch + kGap, kRow + 3, e.label) << "\n";
    x += kSwatch + kGap + kChar * double(e.label.size()) + kSpacing;
  }
  out << "</g>\n";
}

// EPS, when r-bar was computed: on a second axis from 0 to 1 at the right,
// a step line for the collection and one for the selection, broken where a
// year has no EPS, and the EPS wanted as a line of its own.
constexpr const char* kEpsWantedColour = "#2e8b57";

double eps_y(double e) { return kBottom - (kBottom - kTop) * std::clamp(e, 0.0, 1.0); }

std::string eps_steps(const Plot& p, const SelectionSummary& s, const std::vector<int>& depth) {
  std::string d;
  bool drawing = false;
  for (int k = 0; k < p.years; ++k) {
    const auto e = eps_at(s, depth, static_cast<std::size_t>(k));
    if (!e) {
      drawing = false;
      continue;
    }
    const std::string y = number(eps_y(*e));
    d += (drawing ? " L" : (d.empty() ? "M" : " M")) + number(p.x(p.first + k)) + "," + y;
    d += " L" + number(p.x(static_cast<long long>(p.first) + k + 1)) + "," + y;
    drawing = true;
  }
  return d;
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
  for (const auto& [id, depth, colour, dash] : {std::tuple{"eps-collection", &s.collection, kCollectionColour, "2 2"},
                                                std::tuple{"eps-selection", &s.selection, kSelectionColour, "5 2"}})
    out << "<path id=\"" << id << "\" fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"1.2\" stroke-dasharray=\"" << dash << "\" d=\"" << eps_steps(p, s, *depth) << "\"/>\n";
  if (s.eps_wanted) {
    const double y = eps_y(*s.eps_wanted);
    out << "<g id=\"eps-wanted\" stroke=\"" << kEpsWantedColour << "\" stroke-width=\"1.2\">"
        << line(kLeft, y, kRight, y) << "</g>"
        << text(kLeft + 4, y - 4, "EPS " + figure(s.eps_wanted).substr(0, 5),
                std::string(" font-size=\"10\" fill=\"") + kEpsWantedColour + "\"")
        << "\n";
  }
  out << text(kRight, kHeight - 14, "EPS, right axis: collection dotted, selection dashed",
              " font-size=\"10\" text-anchor=\"end\"")
      << "\n";
}

}  // namespace

SelectionSummary summarise(const std::string& data_name, YearSpan span, int target, int ns, const SeriesTable& rows,
                           const DepthColumn& collection, const DepthColumn& selection, const SelectionStatus& status) {
  SelectionSummary s;
  s.data_name = console::trimmed(data_name);
  s.first = span.first;
  s.last = span.last;
  s.target = target;
  const int years = std::clamp(span.years(), 0, kMaxYears);
  for (int pos = 1; pos <= years; ++pos) {
    s.collection.push_back(collection[pos]);
    s.selection.push_back(selection[pos]);
  }
  for (int i = 1; i <= std::min(ns, kMaxSeries); ++i) {
    const SeriesRow& r = rows[i];
    s.series.push_back({i, console::trimmed(r.id), r.first, r.last, r.length, r.score, status[i]});
  }
  return s;
}

std::string csv_field(const std::string& text) {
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
    char32_t cp = 0;
    const std::size_t n = utf8_at(text, i, cp);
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
  const bool with_eps = !s.rbar.empty();
  out << "year,collection,selection,target" << (with_eps ? ",rbar,eps_collection,eps_selection" : "") << '\n';
  for (int k = 0; k < s.years(); ++k) {
    const auto at = static_cast<std::size_t>(k);
    out << integer(static_cast<long long>(s.first) + k) << ',' << integer(s.collection[at]) << ','
        << integer(s.selection[at]) << ',' << integer(s.target);
    if (with_eps)
      out << ',' << figure(at < s.rbar.size() ? s.rbar[at] : std::nullopt) << ',' << figure(eps_at(s, s.collection, at))
          << ',' << figure(eps_at(s, s.selection, at));
    out << '\n';
  }
}

void write_series_csv(std::ostream& out, const SelectionSummary& s) {
  out << "seq,id,first,last,length,score,status,included" << (s.figures() ? ",corr,sens" : "") << '\n';
  for (std::size_t k = 0; k < s.series.size(); ++k) {
    const SeriesSummary& r = s.series[k];
    out << integer(r.seq) << ',' << csv_field(r.id) << ',' << integer(r.first) << ',' << integer(r.last) << ','
        << integer(r.length) << ',' << score_text(r.score) << ',' << csv_field(std::string(1, r.status)) << ','
        << (r.included() ? "yes" : "no");
    if (s.figures())
      out << ',' << figure(k < s.corr.size() ? s.corr[k] : std::nullopt) << ','
          << figure(k < s.sens.size() ? s.sens[k] : std::nullopt);
    out << '\n';
  }
}

void write_depth_svg(std::ostream& out, const SelectionSummary& s) {
  Plot p;
  p.first = s.first;
  p.years = s.years();
  long long highest = std::max(s.target, 0);
  for (int d : s.collection) highest = std::max<long long>(highest, d);
  for (int d : s.selection) highest = std::max<long long>(highest, d);
  // Room above the highest depth, so that no curve runs along the frame.
  const long long depth_step = nice_step(highest + 1, 8);
  p.depth_max = (highest + depth_step) / depth_step * depth_step;

  const std::string heading =
      "Sample depth of " + xml_text(s.data_name) + ": collection and selection, target " + integer(s.target);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\">\n"
      << "<title>" << heading << "</title>\n"
      << "<rect width=\"" << kWidth << "\" height=\"" << kHeight << "\" fill=\"#ffffff\"/>\n";
  if (p.years > 0) {
    shading(out, p, s);
    depth_axis(out, p, depth_step);
    year_axis(out, p);
    out << "<polyline id=\"collection\" fill=\"none\" stroke=\"" << kCollectionColour
        << "\" stroke-width=\"4\" stroke-linejoin=\"round\" points=\"" << step_points(p, s.collection) << "\"/>\n"
        << "<polyline id=\"selection\" fill=\"none\" stroke=\"" << kSelectionColour
        << "\" stroke-width=\"1.5\" points=\"" << step_points(p, s.selection) << "\"/>\n";
    if (s.target > 0)
      out << "<g id=\"target\" stroke=\"" << kTargetColour << "\" stroke-dasharray=\"6 4\">"
          << line(kLeft, p.y(s.target), kRight, p.y(s.target)) << "</g>\n";
  } else {
    out << text(kWidth / 2.0, (kTop + kBottom) / 2, "No years to show", " font-size=\"14\" text-anchor=\"middle\"")
        << "\n";
  }
  out << "<rect x=\"" << number(kLeft) << "\" y=\"" << number(kTop) << "\" width=\"" << number(kRight - kLeft)
      << "\" height=\"" << number(kBottom - kTop) << "\" fill=\"none\" stroke=\"#000000\"/>\n"
      << text(kWidth / 2.0, 24, heading, " font-size=\"16\" font-weight=\"bold\" text-anchor=\"middle\"") << "\n"
      << text((kLeft + kRight) / 2, kHeight - 14, "Year", " font-size=\"13\" text-anchor=\"middle\"") << "\n"
      << text(20, (kTop + kBottom) / 2, "Sample depth (series)",
              " font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 20 " + number((kTop + kBottom) / 2) +
                  ")\"")
      << "\n";
  legend(out, s);
  eps_overlay(out, p, s);
  out << "</svg>\n";
}

}  // namespace velmar::selection
