// The monitor look: tables made once a size and look (where each screen row and column takes
// its light from), the signal of each frame row along the screen's columns made once a frame,
// and a pass over the screen's pixels that for most rows is three table lookups a pixel.
#include "host/look/monitor_look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "host/shared/dac_colour.h"

namespace {

// The tube's lines a frame: a 200-line mode scans each row twice.
constexpr int kTubeLines = 400;

// The tube's light for a DAC level, and the host screen's code for a light.
constexpr double kTubeGamma = 2.4;
constexpr double kScreenGamma = 2.2;

// A beam's line, across the line's height: exp(-d^2 / 2 sigma^2) with d from -1 at one edge
// of the line to 1 at the other. The width grows with the square root of the gun's light, so
// white lines nearly touch and dim ones stand apart.
constexpr double kNarrowestBeamSigma = 0.35;
constexpr double kWidestBeamSigma = 1.0;

// Linear light in fixed point: 1.0 is 1 << 24.
constexpr int kLightBits = 24;
constexpr uint32_t kFullLight = 1u << kLightBits;
// Column weights in fixed point: 1.0 is 1 << 16.
constexpr int kWeightBits = 16;
constexpr uint32_t kFullWeight = 1u << kWeightBits;

// The signal of a gun in 256 steps: a DAC level as its 8-bit value, or a blend of two along a
// line. The tables that give a row's light are indexed by it.
constexpr int kSignalSteps = 256;

double SignalLight(int signal) { return std::pow(signal / 255.0, kTubeGamma); }

uint8_t EncodeLight(double light) {
  if (light <= 0) return 0;
  if (light >= 1) return 255;
  return static_cast<uint8_t>(std::lround(255.0 * std::pow(light, 1.0 / kScreenGamma)));
}

double BeamSigma(double light) {
  return kNarrowestBeamSigma + (kWidestBeamSigma - kNarrowestBeamSigma) * std::sqrt(light);
}

// The integral over [a, b] of a line (its own height 1) of the beam's shape.
double BeamIntegral(double a, double b, double sigma) {
  const double scale = sigma * std::sqrt(2.0);
  return sigma / 2 * std::sqrt(M_PI / 2) * (std::erf((2 * b - 1) / scale) - std::erf((2 * a - 1) / scale));
}

// How far the video signal's edges spread along a line (the monitor's amplifier and the
// beam's spot), in dots of the 640/720-dot clock: enough to round a pixel's edges, too little
// to blur a glyph's strokes.
constexpr double kSpotSigmaDots = 0.3;
// A dot that gives a column less than this share of its light is left out.
constexpr double kLeastColumnShare = 1.0 / 64;

// The integral of the standard normal distribution function up to t / sigma, over t.
double NormalIntegral(double t, double sigma) {
  const double z = t / sigma;
  return t * 0.5 * std::erfc(-z / std::sqrt(2.0)) + sigma * std::exp(-z * z / 2) / std::sqrt(2 * M_PI);
}

// The mean, over [a, b) (relative to a dot's left edge), of the light of a dot one unit wide
// spread by a spot of `sigma`.
double SpotShare(double a, double b, double sigma) {
  const double covered =
      NormalIntegral(b, sigma) - NormalIntegral(a, sigma) - NormalIntegral(b - 1, sigma) + NormalIntegral(a - 1, sigma);
  return covered / (b - a);
}

// How deep the line structure is with `rows_per_line` screen rows to each tube line.
double StructureDepth(double rows_per_line) {
  if (rows_per_line < kLineStructureFromRows) return 0;
  return std::min(1.0, (rows_per_line - kLineStructureFromRows) / (kFullLineStructureRows - kLineStructureFromRows));
}

// What a source (a frame row, or a dot of a row) gives one screen row or column.
struct Part {
  int source;
  int table;        // rows: the light table; columns: unused
  uint32_t weight;  // columns: fixed-point share; rows: unused
};

struct Span {
  int first;
  int count;
};

}  // namespace

struct MonitorTables {
  // What the tables were made for.
  Look look = Look::kCrt;
  int frame_width = 0;
  int frame_height = 0;
  int width = 0;
  int height = 0;
  PixelFormat32 format = kArgb8888;
  bool laid_out = false;

  // Sharp: the source row and column under each screen pixel's centre.
  std::vector<int> row_source;
  std::vector<int> column_source;
  uint32_t sharp_colours[256] = {};

  // Crt: each row's parts (a frame row and its light table), each column's (a dot and its share).
  std::vector<Part> row_parts;
  std::vector<Span> rows;
  std::vector<int> row_copies;  // the first earlier row drawn the same, or -1
  std::vector<Part> column_parts;
  std::vector<Span> columns;
  // Per light table: a row's light for each signal step, and for tables that make a row alone
  // the three guns' codes already in their places of the pixel.
  std::vector<std::array<uint32_t, kSignalSteps>> light_tables;
  std::vector<std::array<uint8_t, kSignalSteps>> encoded_tables;
  std::vector<std::array<std::array<uint32_t, kSignalSteps>, 3>> gun_tables;
  std::vector<int> gun_table_of;  // per light table, its gun table or -1
  // Linear light to the screen's 8-bit code: light below 1 << 12, below 1 << 18, and up to
  // full light, in steps of 1, 1 << 6 and 1 << 12.
  std::array<std::array<uint8_t, 4096>, 3> encode_tiers{};
  bool encode_made = false;
  // The frame: for sharp its colours, for crt each frame row's signal along the screen's
  // columns (red, green and blue of column 0, then of column 1, ...).
  const Frame* frame = nullptr;
  std::vector<uint8_t> signal;

  uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue) const {
    return format.opaque | (static_cast<uint32_t>(red) << format.red_shift) |
           (static_cast<uint32_t>(green) << format.green_shift) | (static_cast<uint32_t>(blue) << format.blue_shift);
  }

  // Three tables of 4096 codes, each a finer step where the code changes faster with light.
  uint8_t Encode(uint32_t light) const {
    if (light < (1u << 12)) return encode_tiers[0][light];
    if (light < (1u << 18)) return encode_tiers[1][light >> 6];
    if (light >= kFullLight) return 255;
    return encode_tiers[2][light >> 12];
  }

  void LayOutSharp();
  void LayOutCrt();
  void MakeGunTables();
  void MakeEncodeTables();
  int AddLightTable(const std::array<double, kSignalSteps>& light,
                    std::map<std::array<uint32_t, kSignalSteps>, int>& known);
  void MakeSignal();
  void DrawSharpRows(int first_row, int end_row, uint8_t* out, int pitch) const;
  void DrawCrtRows(int first_row, int end_row, uint8_t* out, int pitch) const;
};

void MonitorTables::LayOutSharp() {
  row_source.resize(static_cast<size_t>(height));
  column_source.resize(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    row_source[static_cast<size_t>(y)] = static_cast<int>((2LL * y + 1) * frame_height / (2LL * height));
  }
  for (int x = 0; x < width; ++x) {
    column_source[static_cast<size_t>(x)] = static_cast<int>((2LL * x + 1) * frame_width / (2LL * width));
  }
}

void MonitorTables::MakeEncodeTables() {
  if (encode_made) return;
  for (int tier = 0; tier < 3; ++tier) {
    const int step_bits = tier * 6;
    for (uint32_t i = 0; i < 4096; ++i) {
      // Each entry codes the middle of the lights it stands for.
      const double light =
          (static_cast<double>(i << step_bits) + (step_bits == 0 ? 0 : (1u << step_bits) / 2.0)) / kFullLight;
      encode_tiers[static_cast<size_t>(tier)][i] = EncodeLight(light);
    }
  }
  encode_made = true;
}

int MonitorTables::AddLightTable(const std::array<double, kSignalSteps>& light,
                                 std::map<std::array<uint32_t, kSignalSteps>, int>& known) {
  std::array<uint32_t, kSignalSteps> fixed{};
  std::array<uint8_t, kSignalSteps> encoded{};
  for (size_t step = 0; step < kSignalSteps; ++step) {
    const double value = std::clamp(light[step], 0.0, 1.0);
    fixed[step] = static_cast<uint32_t>(std::lround(value * kFullLight));
    encoded[step] = EncodeLight(value);
  }
  const auto found = known.find(fixed);
  if (found != known.end()) return found->second;
  const int index = static_cast<int>(light_tables.size());
  light_tables.push_back(fixed);
  encoded_tables.push_back(encoded);
  known.emplace(fixed, index);
  return index;
}

void MonitorTables::LayOutCrt() {
  MakeEncodeTables();
  row_parts.clear();
  rows.assign(static_cast<size_t>(height), Span{});
  column_parts.clear();
  columns.assign(static_cast<size_t>(width), Span{});
  light_tables.clear();
  encoded_tables.clear();

  // Rows: the tube's lines over the screen's rows, each row the light of the lines it covers.
  // In whole units of 1 / height of a line, row y covers [y * 400, (y + 1) * 400) and line n
  // covers [n * height, (n + 1) * height).
  const int scans_per_row = frame_height <= kTubeLines / 2 ? 2 : 1;  // a 200-line mode scans twice
  const double depth = StructureDepth(static_cast<double>(height) / kTubeLines);
  // The beam's width and mean light over its line, for each signal step.
  std::array<double, kSignalSteps> step_light{}, sigma{}, mean{};
  for (size_t step = 0; step < kSignalSteps; ++step) {
    step_light[step] = SignalLight(static_cast<int>(step));
    sigma[step] = BeamSigma(step_light[step]);
    mean[step] = (1 - depth) + depth * BeamIntegral(0, 1, sigma[step]);
  }
  // White's line peaks at full light, so that no step clips and loses light.
  const double kept = mean[kSignalSteps - 1];
  std::map<std::array<uint32_t, kSignalSteps>, int> known;
  for (int y = 0; y < height; ++y) {
    const int64_t top = static_cast<int64_t>(y) * kTubeLines;
    const int64_t bottom = top + kTubeLines;
    Span& span = rows[static_cast<size_t>(y)];
    span.first = static_cast<int>(row_parts.size());
    int line = static_cast<int>(top / height);
    while (line < kTubeLines && static_cast<int64_t>(line) * height < bottom) {
      // The lines of one frame row (a double-scanned pair) that this screen row covers.
      const int source = std::min(line / scans_per_row, frame_height - 1);
      std::array<double, kSignalSteps> light{};
      while (line < kTubeLines && static_cast<int64_t>(line) * height < bottom &&
             std::min(line / scans_per_row, frame_height - 1) == source) {
        const int64_t line_top = static_cast<int64_t>(line) * height;
        const double a = static_cast<double>(std::max(top, line_top) - line_top) / height;
        const double b = static_cast<double>(std::min(bottom, line_top + height) - line_top) / height;
        for (size_t step = 0; step < kSignalSteps; ++step) {
          // The line's light over [a, b], over the row's own height (400 / height lines).
          const double shape = (1 - depth) * (b - a) + depth * BeamIntegral(a, b, sigma[step]);
          light[step] += step_light[step] * kept * shape / mean[step] * height / kTubeLines;
        }
        ++line;
      }
      row_parts.push_back(Part{source, AddLightTable(light, known), 0});
      ++span.count;
    }
  }
  // A row made of the same parts as an earlier one is a copy of it.
  row_copies.assign(static_cast<size_t>(height), -1);
  std::map<std::vector<std::pair<int, int>>, int> first_of;
  for (int y = 0; y < height; ++y) {
    const Span& span = rows[static_cast<size_t>(y)];
    std::vector<std::pair<int, int>> key;
    for (int i = 0; i < span.count; ++i) {
      const Part& part = row_parts[static_cast<size_t>(span.first + i)];
      key.emplace_back(part.source, part.table);
    }
    const auto found = first_of.find(key);
    if (found != first_of.end()) {
      row_copies[static_cast<size_t>(y)] = found->second;
    } else {
      first_of.emplace(std::move(key), y);
    }
  }
  gun_tables.clear();
  gun_table_of.assign(light_tables.size(), -1);
  for (const Span& span : rows) {
    const int table = row_parts[static_cast<size_t>(span.first)].table;
    if (span.count != 1 || gun_table_of[static_cast<size_t>(table)] >= 0) continue;
    gun_table_of[static_cast<size_t>(table)] = static_cast<int>(gun_tables.size());
    gun_tables.emplace_back();
  }

  // Columns: each screen column the light of the dots its width covers, each dot's light
  // spread a little by the beam's spot (the signal's edges are not square on the tube).
  // In the frame's dots: a mode 13h pixel is two of the clock's dots wide.
  const double spot = kSpotSigmaDots / (frame_width <= kFrameMaxWidth / 2 ? 2.0 : 1.0);
  for (int x = 0; x < width; ++x) {
    const double left = static_cast<double>(x) * frame_width / width;
    const double right = static_cast<double>(x + 1) * frame_width / width;
    Span& span = columns[static_cast<size_t>(x)];
    span.first = static_cast<int>(column_parts.size());
    const int first_dot = std::max(0, static_cast<int>(std::floor(left - 4 * spot)) - 1);
    const int last_dot = std::min(frame_width - 1, static_cast<int>(std::floor(right + 4 * spot)) + 1);
    std::vector<std::pair<int, double>> shares;
    double total = 0;
    for (int dot = first_dot; dot <= last_dot; ++dot) {
      const double share = SpotShare(left - dot, right - dot, spot);
      if (share < kLeastColumnShare) continue;
      shares.emplace_back(dot, share);
      total += share;
    }
    // Shares add up to the whole column, so that a flat area stays flat (at the picture's
    // edges too, where the dots beyond it are missing); rounding's rest to the largest.
    uint32_t given = 0;
    size_t largest = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
      const uint32_t weight = static_cast<uint32_t>(std::lround(shares[i].second / total * kFullWeight));
      column_parts.push_back(Part{shares[i].first, 0, weight});
      given += weight;
      if (shares[i].second > shares[largest].second) largest = i;
    }
    column_parts[static_cast<size_t>(span.first) + largest].weight += kFullWeight - given;
    span.count = static_cast<int>(shares.size());
  }
}

void MonitorTables::MakeGunTables() {
  for (size_t table = 0; table < light_tables.size(); ++table) {
    const int gun_table = gun_table_of[table];
    if (gun_table < 0) continue;
    const uint8_t* encoded = encoded_tables[table].data();
    auto& guns = gun_tables[static_cast<size_t>(gun_table)];
    for (size_t step = 0; step < kSignalSteps; ++step) {
      guns[0][step] = format.opaque | static_cast<uint32_t>(encoded[step]) << format.red_shift;
      guns[1][step] = static_cast<uint32_t>(encoded[step]) << format.green_shift;
      guns[2][step] = static_cast<uint32_t>(encoded[step]) << format.blue_shift;
    }
  }
}

void MonitorTables::MakeSignal() {
  signal.resize(static_cast<size_t>(frame_height) * width * 3);
  uint8_t levels[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) levels[i][c] = DacTo8Bit(frame->dac[i * 3 + c] & 0x3F);
  }
  for (int y = 0; y < frame_height; ++y) {
    const uint8_t* pixels = frame->pixels + static_cast<ptrdiff_t>(y) * frame_width;
    uint8_t* out = &signal[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x, out += 3) {
      const Span& column = columns[static_cast<size_t>(x)];
      const Part* dots = &column_parts[static_cast<size_t>(column.first)];
      // Dots alike give their own signal; a column between unlike dots a blend of theirs.
      const uint8_t first = pixels[dots[0].source];
      bool alike = true;
      for (int c = 1; c < column.count && alike; ++c) alike = pixels[dots[c].source] == first;
      if (alike) {
        out[0] = levels[first][0];
        out[1] = levels[first][1];
        out[2] = levels[first][2];
        continue;
      }
      uint32_t sum[3] = {kFullWeight / 2, kFullWeight / 2, kFullWeight / 2};  // rounded to the nearest step
      for (int c = 0; c < column.count; ++c) {
        const uint8_t* level = levels[pixels[dots[c].source]];
        sum[0] += dots[c].weight * level[0];
        sum[1] += dots[c].weight * level[1];
        sum[2] += dots[c].weight * level[2];
      }
      out[0] = static_cast<uint8_t>(sum[0] >> kWeightBits);
      out[1] = static_cast<uint8_t>(sum[1] >> kWeightBits);
      out[2] = static_cast<uint8_t>(sum[2] >> kWeightBits);
    }
  }
}

void MonitorTables::DrawSharpRows(int first_row, int end_row, uint8_t* out, int pitch) const {
  for (int y = first_row; y < end_row; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * pitch);
    if (y > first_row && row_source[static_cast<size_t>(y)] == row_source[static_cast<size_t>(y - 1)]) {
      std::memcpy(row, out + static_cast<ptrdiff_t>(y - 1) * pitch, static_cast<size_t>(width) * 4);
      continue;
    }
    const uint8_t* source = frame->pixels + static_cast<ptrdiff_t>(row_source[static_cast<size_t>(y)]) * frame_width;
    for (int x = 0; x < width; ++x) row[x] = sharp_colours[source[column_source[static_cast<size_t>(x)]]];
  }
}

void MonitorTables::DrawCrtRows(int first_row, int end_row, uint8_t* out, int pitch) const {
  const size_t signal_row = static_cast<size_t>(width) * 3;
  for (int y = first_row; y < end_row; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * pitch);
    const int copy_of = row_copies[static_cast<size_t>(y)];
    if (copy_of >= first_row) {
      std::memcpy(row, out + static_cast<ptrdiff_t>(copy_of) * pitch, static_cast<size_t>(width) * 4);
      continue;
    }
    const Span& span = rows[static_cast<size_t>(y)];
    const Part* parts = &row_parts[static_cast<size_t>(span.first)];
    if (span.count == 1) {
      // One frame row's lines: each gun's code straight from its signal.
      const auto& guns = gun_tables[static_cast<size_t>(gun_table_of[static_cast<size_t>(parts[0].table)])];
      const uint8_t* in = &signal[static_cast<size_t>(parts[0].source) * signal_row];
      for (int x = 0; x < width; ++x, in += 3) row[x] = guns[0][in[0]] | guns[1][in[1]] | guns[2][in[2]];
      continue;
    }
    // A row between frame rows: their lines' light added up, then coded.
    for (int x = 0; x < width; ++x) {
      uint32_t light[3] = {0, 0, 0};
      for (int r = 0; r < span.count; ++r) {
        const uint32_t* table = light_tables[static_cast<size_t>(parts[r].table)].data();
        const uint8_t* in = &signal[static_cast<size_t>(parts[r].source) * signal_row + static_cast<size_t>(x) * 3];
        light[0] += table[in[0]];
        light[1] += table[in[1]];
        light[2] += table[in[2]];
      }
      row[x] = Pack(Encode(std::min(light[0], kFullLight)), Encode(std::min(light[1], kFullLight)),
                    Encode(std::min(light[2], kFullLight)));
    }
  }
}

MonitorPicture::MonitorPicture() : tables_(std::make_unique<MonitorTables>()) {}
MonitorPicture::~MonitorPicture() = default;

void MonitorPicture::Prepare(const Frame& frame, Look look, int width, int height, const PixelFormat32& format) {
  MonitorTables& t = *tables_;
  if (frame.width <= 0 || frame.height <= 0 || frame.width > kFrameMaxWidth || frame.height > kFrameMaxHeight) {
    t.frame = nullptr;  // nothing on the display yet: DrawRows leaves the picture as it is
    return;
  }
  width = std::clamp(width, 1, 8192);
  height = std::clamp(height, 1, 8192);
  const bool new_layout = !t.laid_out || t.look != look || t.frame_width != frame.width ||
                          t.frame_height != frame.height || t.width != width || t.height != height;
  if (new_layout) {
    t.look = look;
    t.frame_width = frame.width;
    t.frame_height = frame.height;
    t.width = width;
    t.height = height;
    if (look == Look::kSharp) {
      t.LayOutSharp();
    } else {
      t.LayOutCrt();
    }
    t.laid_out = true;
  }
  const bool new_format = new_layout || t.format.red_shift != format.red_shift ||
                          t.format.green_shift != format.green_shift || t.format.blue_shift != format.blue_shift ||
                          t.format.opaque != format.opaque;
  t.format = format;
  t.frame = &frame;
  if (look == Look::kSharp) {
    for (int i = 0; i < 256; ++i) {
      t.sharp_colours[i] = t.Pack(DacTo8Bit(frame.dac[i * 3] & 0x3F), DacTo8Bit(frame.dac[i * 3 + 1] & 0x3F),
                                  DacTo8Bit(frame.dac[i * 3 + 2] & 0x3F));
    }
    return;
  }
  if (new_format) t.MakeGunTables();
  t.MakeSignal();
}

void MonitorPicture::DrawRows(int first_row, int end_row, uint8_t* out, int pitch) const {
  const MonitorTables& t = *tables_;
  if (t.frame == nullptr) return;
  first_row = std::clamp(first_row, 0, t.height);
  end_row = std::clamp(end_row, first_row, t.height);
  if (t.look == Look::kSharp) {
    t.DrawSharpRows(first_row, end_row, out, pitch);
  } else {
    t.DrawCrtRows(first_row, end_row, out, pitch);
  }
}

void MonitorPicture::Draw(const Frame& frame, Look look, int width, int height, const PixelFormat32& format,
                          uint8_t* out, int pitch) {
  Prepare(frame, look, width, height, format);
  DrawRows(0, height, out, pitch);
}
