// The content generator: writes the game's content root from the sources in
// content/ (see content/README.md).
//
//   contentgen --source <content dir> --out <content root> [--illustrations <set dir>] [--labels]
//
// - pictures.txt: one picture per line (name, size, colour, drawing); each
//   is drawn from its layers (illustrations of the set, drawn shapes and
//   parts, words, scenes: see drawing.h) and saved as PNG (JPEG for a
//   ".jpg" name). --labels draws the old flat shapes with their names.
// - sounds.txt: one sound per line, made by its purpose (a click, a splash,
//   a cheer, the music loop: sound.h), written as WAV data (also under
//   ".mp3" names: the mixer reads the data, not the name).
// - files/: scene files and particle files, copied as they are.
//
// It runs on every build, so it only writes what has changed: pictures and
// sounds whose table line (or this program's drawing) changed since the last
// run, recorded in <out>/.contentgen, and copied files whose bytes differ.
// Every output is recorded there, and an output whose source is gone (a
// table line or a file removed from files/) is deleted, so the content root
// holds nothing that a test or the game could find by mistake.
#include <SDL.h>
#include <SDL_image.h>
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/generator/contact_sheet.h"
#include "content/generator/drawing.h"
#include "content/generator/font.h"
#include "content/generator/illustrations.h"
#include "content/generator/sound.h"

namespace fs = std::filesystem;

namespace {

// Bump when the drawing changes, so every picture is made again (the sounds
// carry their own version, kSoundVersion).
constexpr const char* kGeneratorVersion = "9";
// How pictures are written; a change rewrites every picture, not the sounds.
constexpr const char* kPictureFormat = "filters-0-1-2";

std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

bool readAll(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool writeAll(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), std::streamsize(data.size()));
    // Most of the data reaches the file only when the stream is flushed at
    // close, so a full disk shows there.
    out.close();
    if (!out) return false;
  }
  fs::rename(tmp, p);
  return true;
}

// The words of a table line, up to a "#". A name in double quotes may hold
// spaces ("sounds/a tune.mp3").
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line.substr(0, line.find('#')));
  std::string s;
  while (in >> std::quoted(s)) w.push_back(s);
  return w;
}

// --- the record of what was generated ---------------------------------------

class Manifest {
 public:
  explicit Manifest(fs::path file) : file_(std::move(file)) {
    // One "name sig" a line; the signature is the last word, so a name may
    // hold spaces.
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      const std::size_t cut = line.rfind(' ');
      if (cut != std::string::npos && cut > 0) entries_[line.substr(0, cut)] = line.substr(cut + 1);
    }
  }
  // Also counts the output as still wanted.
  bool upToDate(const std::string& name, const std::string& sig, const fs::path& out) {
    wanted_.insert(name);
    auto it = entries_.find(name);
    return it != entries_.end() && it->second == sig && fs::exists(out);
  }
  void record(const std::string& name, const std::string& sig) {
    wanted_.insert(name);
    if (auto it = entries_.find(name); it != entries_.end() && it->second == sig) return;
    entries_[name] = sig;
    dirty_ = true;
  }
  // Deletes the recorded outputs under `outRoot` that this run did not
  // want, and the directories that leaves empty. Returns how many went.
  int removeUnwanted(const fs::path& outRoot) {
    int removed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (wanted_.count(it->first)) {
        ++it;
        continue;
      }
      const fs::path out = outRoot / it->first;
      std::error_code ec;
      fs::remove(out, ec);
      for (fs::path dir = out.parent_path(); dir != outRoot && fs::is_empty(dir, ec) && !ec;
           dir = dir.parent_path())
        fs::remove(dir, ec);
      it = entries_.erase(it);
      dirty_ = true;
      ++removed;
    }
    return removed;
  }
  bool save() const {
    if (!dirty_) return true;
    std::string text;
    for (const auto& [name, sig] : entries_) text += name + " " + sig + "\n";
    return writeAll(file_, text);
  }

 private:
  fs::path file_;
  std::map<std::string, std::string> entries_;
  std::set<std::string> wanted_;
  bool dirty_ = false;
};

// --- pictures ------------------------------------------------------------------

struct Rgba {
  std::uint8_t r, g, b, a;
};

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h, Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[std::size_t(y) * w_ + x] = c;
  }
  Rgba get(int x, int y) const { return px_[std::size_t(y) * w_ + x]; }
  const Rgba* data() const { return px_.data(); }
  // Takes straight RGBA rows from the top, width * height * 4 bytes.
  void assign(const std::vector<std::uint8_t>& rgba) { std::memcpy(px_.data(), rgba.data(), px_.size() * 4); }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Inside test for each shape, at pixel centre (x + 0.5, y + 0.5); `inset`
// shrinks the shape (for the border).
bool inside(const std::string& shape, int w, int h, double x, double y, double inset) {
  const double x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
  if (x < x0 || y < y0 || x > x1 || y > y1) return false;
  if (shape == "circle") {
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    if (rx <= 0 || ry <= 0) return false;
    const double dx = (x - (x0 + rx)) / rx, dy = (y - (y0 + ry)) / ry;
    return dx * dx + dy * dy <= 1;
  }
  if (shape == "round") {
    const double r = std::max(0.0, std::min(x1 - x0, y1 - y0) / 4);
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  }
  if (shape == "diamond") {
    const double dx = std::abs(x - w / 2.0) / (w / 2.0 - inset), dy = std::abs(y - h / 2.0) / (h / 2.0 - inset);
    return dx + dy <= 1;
  }
  return true;  // rect and frame
}

void drawShape(Canvas& cv, const std::string& shape, Rgba fill) {
  const int w = cv.width(), h = cv.height();
  const double border = std::max(1.0, std::min(w, h) / 40.0);
  const double ring = std::max(2.0, std::min(w, h) / 8.0);  // the frame's band
  const Rgba edge{std::uint8_t(fill.r * 3 / 5), std::uint8_t(fill.g * 3 / 5), std::uint8_t(fill.b * 3 / 5), 255};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      if (!inside(shape, w, h, px, py, 0)) continue;
      if (shape == "frame" && inside("rect", w, h, px, py, ring)) {
        // The frame's hole: a faint tint, so the middle still reads as part of it.
        cv.set(x, y, Rgba{fill.r, fill.g, fill.b, 40});
        continue;
      }
      cv.set(x, y, inside(shape, w, h, px, py, border) ? fill : edge);
    }
}

// The label is drawn in black or white, whichever stands out from the fill.
Rgba labelColour(Rgba fill) {
  const int lum = (fill.r * 299 + fill.g * 587 + fill.b * 114) / 1000;
  return lum > 140 ? Rgba{20, 20, 20, 255} : Rgba{255, 255, 255, 255};
}

int textWidth(const std::string& s) { return s.empty() ? 0 : int(s.size()) * contentgen::kGlyphAdvance - 1; }

// The largest whole scale at which all lines fit in the box; 0 when none.
int fitScale(const std::vector<std::string>& lines, int boxW, int boxH) {
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, textWidth(l));
  if (widest == 0) return 0;
  const int tall = int(lines.size()) * (contentgen::kGlyphHeight + 2) - 2;
  return std::min({boxW / widest, boxH / tall, 4});
}

std::vector<std::string> splitPath(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t slash = s.find('/', begin);
    parts.push_back(s.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin + 1));
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return parts;
}

void drawLabel(Canvas& cv, const std::string& label, Rgba colour) {
  // A background (a full-screen picture, or one named "bg", which scenes may
  // draw enlarged to fill the screen) carries its label small in the lower
  // left corner, where the nodes in front of it leave it readable.
  const std::string base = label.substr(label.rfind('/') == std::string::npos ? 0 : label.rfind('/') + 1);
  const bool background = (cv.width() >= 800 && cv.height() >= 500) || base == "bg";
  const int boxW = background ? cv.width() / 2 : cv.width() * 9 / 10;
  const int boxH = background ? cv.height() / 8 : cv.height() * 8 / 10;
  // The whole name on one line or one line per folder, whichever is larger;
  // the base name alone when the whole name would be tiny; as much of the
  // base name as fits when nothing else does.
  std::vector<std::string> lines = {label};
  int scale = fitScale(lines, boxW, boxH);
  if (const auto split = splitPath(label); split.size() > 1 && fitScale(split, boxW, boxH) > scale) {
    lines = split;
    scale = fitScale(split, boxW, boxH);
  }
  if (scale < 2 && fitScale({base}, boxW, boxH) > scale) {
    lines = {base};
    scale = fitScale(lines, boxW, boxH);
  }
  if (scale < 1) {
    const int fits = std::max(0, (cv.width() + 1) / contentgen::kGlyphAdvance);
    if (fits == 0 || cv.height() < contentgen::kGlyphHeight) return;
    lines = {base.substr(0, std::size_t(fits))};
    scale = 1;
  }
  const int lineH = (contentgen::kGlyphHeight + 2) * scale;
  const int totalH = int(lines.size()) * lineH - 2 * scale;
  // Canvas rows run top to bottom here (row 0 is the top of the PNG).
  int top = background ? cv.height() - totalH - 12 : (cv.height() - totalH) / 2;
  for (const std::string& line : lines) {
    int left = background ? 12 : (cv.width() - textWidth(line) * scale) / 2;
    for (char ch : line) {
      const contentgen::Glyph& g = contentgen::glyphFor(ch);
      for (int row = 0; row < contentgen::kGlyphHeight; ++row)
        for (int col = 0; col < contentgen::kGlyphWidth; ++col)
          if (g.rows[row] & (0x10 >> col))
            for (int sy = 0; sy < scale; ++sy)
              for (int sx = 0; sx < scale; ++sx) cv.set(left + col * scale + sx, top + row * scale + sy, colour);
      left += contentgen::kGlyphAdvance * scale;
    }
    top += lineH;
  }
}

void putBe32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
}

void putChunk(std::string& png, const char* type, const std::string& body) {
  putBe32(png, std::uint32_t(body.size()));
  const std::string typed = type + body;
  png += typed;
  putBe32(png, libdeflate_crc32(0, typed.data(), typed.size()));
}

// An RGBA PNG of the canvas. Each row gets the filter (none, left or up)
// whose bytes sum smallest as signed values, the usual guess at what
// compresses best; the averaging and Paeth filters are left out, since the
// game's decoder undoes them several times slower and on flat pictures they
// save nothing. Compressed at libdeflate's strongest level.
std::string encodePng(const Canvas& cv) {
  const std::size_t w = std::size_t(cv.width()), h = std::size_t(cv.height()), n = w * 4;
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(cv.data());
  std::string filtered;
  filtered.reserve((n + 1) * h);
  std::string candidate[3];
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels + y * n;
    const std::uint8_t* up = y ? row - n : nullptr;
    std::size_t best = 0, bestSum = SIZE_MAX;
    for (std::size_t f = 0; f < 3; ++f) {
      std::string& out = candidate[f];
      out.assign(1, char(f));
      std::size_t sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t predictor = f == 1 ? (i >= 4 ? row[i - 4] : 0) : f == 2 ? (up ? up[i] : 0) : 0;
        const std::uint8_t v = std::uint8_t(row[i] - predictor);
        out.push_back(char(v));
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < bestSum) best = f, bestSum = sum;
    }
    filtered += candidate[best];
  }
  libdeflate_compressor* c = libdeflate_alloc_compressor(12);
  if (!c) return "";
  std::string z(libdeflate_zlib_compress_bound(c, filtered.size()), '\0');
  z.resize(libdeflate_zlib_compress(c, filtered.data(), filtered.size(), z.data(), z.size()));
  libdeflate_free_compressor(c);
  if (z.empty()) return "";
  std::string header;
  putBe32(header, std::uint32_t(w));
  putBe32(header, std::uint32_t(h));
  header += std::string("\x08\x06\0\0\0", 5);  // 8 bits, RGBA, deflate, filtered rows, not interlaced
  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", z);
  putChunk(png, "IEND", "");
  return png;
}

// PNG, or JPEG for a ".jpg" name (on a white ground: JPEG has no alpha).
bool savePicture(const Canvas& cv, const fs::path& out) {
  const bool jpeg = out.extension() == ".jpg";
  fs::create_directories(out.parent_path());
  const fs::path tmp = out.string() + ".tmp";
  bool ok = false;
  if (jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cv.width(), cv.height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    for (int y = 0; y < cv.height(); ++y)
      std::memcpy(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch,
                  cv.data() + std::size_t(y) * cv.width(), std::size_t(cv.width()) * 4);
    SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, cv.width(), cv.height(), 24, SDL_PIXELFORMAT_RGB24);
    if (flat) {
      SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 255, 255, 255));
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
      ok = SDL_BlitSurface(s, nullptr, flat, nullptr) == 0 && IMG_SaveJPG(flat, tmp.c_str(), 90) == 0;
      SDL_FreeSurface(flat);
    }
    SDL_FreeSurface(s);
  } else {
    const std::string png = encodePng(cv);
    std::ofstream file(tmp, std::ios::binary);
    ok = !png.empty() && file.write(png.data(), std::streamsize(png.size())) && file.flush();
  }
  if (ok) fs::rename(tmp, out);
  return ok;
}

struct Counts {
  int made = 0, kept = 0;
};

// Calls `row(words, lineNo)` for every line of a table that holds words;
// false when the table cannot be read or a row returns false.
template <class Row>
bool forEachRow(const fs::path& table, Row row) {
  // A content folder may leave a table out (the sample promotion server has
  // no sounds); one that is there must be readable.
  if (!fs::exists(table)) return true;
  std::ifstream in(table);
  if (!in) {
    std::fprintf(stderr, "contentgen: cannot read %s\n", table.c_str());
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::vector<std::string> w = words(line);
    if (!w.empty() && !row(w, lineNo)) return false;
  }
  return true;
}

// Where pictures come from and how they are drawn, for one run.
struct PictureOptions {
  // The set, read on the first picture drawn (parsing it takes a while, and
  // a run with nothing to draw should not); null with no --illustrations.
  std::function<const contentgen::Illustrations*()> set;
  std::string setId;                               // changes when the set does
  bool labels = false;                             // the old flat drawing with names
};

// A picture to make: its row, read.
struct PictureJob {
  std::string name, sig;
  fs::path out;
  contentgen::Drawing drawing;
  std::string ownLabel;
  int lineNo;
};

// Draws one picture and writes it; false with a line on standard error.
bool makePicture(const PictureJob& job, const fs::path& table, bool labels, const contentgen::Illustrations* set) {
  const contentgen::Drawing& d = job.drawing;
  Canvas cv(d.width, d.height);
  if (labels) {
    // The old drawing: a flat shape in the row's colour with its name.
    const std::string& first = d.layers.front().kind;
    const bool plain = first == "rect" || first == "round" || first == "circle" || first == "diamond" ||
                       first == "frame" || first == "clear";
    const std::string shape = plain ? first : "round";
    if (shape != "clear") {
      const Rgba fill{std::uint8_t(d.colour.r), std::uint8_t(d.colour.g), std::uint8_t(d.colour.b), 255};
      drawShape(cv, shape, fill);
      const std::string& name = job.name;
      const std::string label = !job.ownLabel.empty()                       ? job.ownLabel
                                : name.size() > 4 && name.ends_with(".png") ? name.substr(0, name.size() - 4)
                                                                            : name;
      drawLabel(cv, label, labelColour(fill));
    }
  } else {
    std::vector<std::uint8_t> rgba;
    std::string error;
    if (!contentgen::render(d, set, rgba, error)) {
      std::fprintf(stderr, "%s:%d: %s: %s\n", table.c_str(), job.lineNo, job.name.c_str(), error.c_str());
      return false;
    }
    cv.assign(rgba);
  }
  if (!savePicture(cv, job.out)) {
    std::fprintf(stderr, "contentgen: cannot write %s: %s\n", job.out.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

// One line: name width height r g b [DRAWING...] [label WORD...]
// (the drawing words are described in content/README.md).
bool pictures(const fs::path& table, const fs::path& outRoot, const PictureOptions& opt, Manifest& manifest,
              Counts& counts) {
  std::vector<PictureJob> jobs;
  const bool rowsOk = forEachRow(table, [&](std::vector<std::string> w, int lineNo) {
    // Own words: every word after "label", drawn as text on the picture
    // (and in place of the name under --labels).
    std::string ownLabel;
    if (const auto at = std::find(w.begin(), w.end(), "label"); at != w.end() && at - w.begin() >= 6) {
      for (auto it = at + 1; it != w.end(); ++it) ownLabel += (ownLabel.empty() ? "" : " ") + *it;
      w.erase(at, w.end());
      if (ownLabel.empty()) w.clear();  // "label" with no words: reported below
    }
    if (w.size() < 6) {
      std::fprintf(stderr, "%s:%d: expected: name width height r g b [DRAWING...] [label WORD...]\n", table.c_str(),
                   lineNo);
      return false;
    }
    const int width = std::atoi(w[1].c_str()), height = std::atoi(w[2].c_str());
    const int r = std::atoi(w[3].c_str()), g = std::atoi(w[4].c_str()), b = std::atoi(w[5].c_str());
    contentgen::Drawing drawing;
    drawing.width = width;
    drawing.height = height;
    drawing.colour = {r, g, b};
    std::string error;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || r < 0 || r > 255 || g < 0 || g > 255 ||
        b < 0 || b > 255) {
      std::fprintf(stderr, "%s:%d: bad size or colour\n", table.c_str(), lineNo);
      return false;
    }
    if (!contentgen::parseDrawing({w.begin() + 6, w.end()}, drawing, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", table.c_str(), lineNo, error.c_str());
      return false;
    }
    if (!ownLabel.empty()) {
      contentgen::Layer words;
      words.kind = "text";
      words.arg = ownLabel;
      words.y = 55, words.h = 40;
      words.colour = {255, 255, 255};
      drawing.layers.push_back(words);
    }
    const std::string& name = w[0];
    const fs::path out = outRoot / name;
    std::string line;
    for (const std::string& word : w) line += word + "|";
    const std::string sig = hex(fnv1a(std::string(kGeneratorVersion) + "|" + kPictureFormat + "|" + opt.setId + "|" +
                                      (opt.labels ? "labels|" : "") + line + ownLabel));
    if (manifest.upToDate(name, sig, out)) {
      ++counts.kept;
      return true;
    }
    jobs.push_back({name, sig, out, std::move(drawing), ownLabel, lineNo});
    return true;
  });
  if (!rowsOk) return false;

  // Drawing and compressing take a while for each picture: the pictures are
  // made on a few threads (each draws and writes its own), and recorded
  // afterwards in table order.
  const contentgen::Illustrations* set = nullptr;
  if (!opt.labels && opt.set && !jobs.empty() && !(set = opt.set())) return false;
  std::vector<char> done(jobs.size(), 0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) done[i] = makePicture(jobs[i], table, opt.labels, set);
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < jobs.size(); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  bool ok = true;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!done[i]) {
      ok = false;
      continue;
    }
    manifest.record(jobs[i].name, jobs[i].sig);
    ++counts.made;
  }
  return ok;
}

// --- sounds -----------------------------------------------------------------------

// One line: name [purpose] [PARAM VALUE]... [loop] (see sound.h).
bool sounds(const fs::path& table, const fs::path& outRoot, Manifest& manifest, Counts& counts) {
  return forEachRow(table, [&](const std::vector<std::string>& w, int lineNo) {
    contentgen::SoundRecipe recipe;
    std::string error;
    if (!contentgen::parseSoundRecipe(std::vector<std::string>(w.begin() + 1, w.end()), recipe, error)) {
      std::fprintf(stderr, "%s:%d: %s: %s\n", table.c_str(), lineNo, w[0].c_str(), error.c_str());
      return false;
    }
    const fs::path out = outRoot / w[0];
    std::string row = contentgen::kSoundVersion;
    for (const std::string& word : w) row += "|" + word;
    const std::string sig = hex(fnv1a(row));
    if (manifest.upToDate(w[0], sig, out)) {
      ++counts.kept;
      return true;
    }
    if (!writeAll(out, contentgen::wavData(contentgen::synthesiseSound(recipe, fnv1a(w[0]))))) {
      std::fprintf(stderr, "contentgen: cannot write %s\n", out.c_str());
      return false;
    }
    manifest.record(w[0], sig);
    ++counts.made;
    return true;
  });
}

// --- copied files ------------------------------------------------------------------

bool copyTree(const fs::path& from, const fs::path& outRoot, Manifest& manifest, Counts& counts) {
  if (!fs::exists(from)) return true;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), from);
    const fs::path out = outRoot / rel;
    // Copies are compared by their bytes; the record only marks them ours.
    manifest.record(rel.generic_string(), "copy");
    std::string src, old;
    if (!readAll(e.path(), src)) {
      std::fprintf(stderr, "contentgen: cannot read %s\n", e.path().c_str());
      return false;
    }
    if (readAll(out, old) && old == src) {
      ++counts.kept;
      continue;
    }
    if (!writeAll(out, src)) {
      std::fprintf(stderr, "contentgen: cannot write %s\n", out.c_str());
      return false;
    }
    ++counts.made;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source, out, illustrations, sheets;
  PictureOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--labels") == 0) options.labels = true;
    else if (i + 1 >= argc) break;
    else if (std::strcmp(argv[i], "--source") == 0) source = argv[++i];
    else if (std::strcmp(argv[i], "--out") == 0) out = argv[++i];
    else if (std::strcmp(argv[i], "--illustrations") == 0) illustrations = argv[++i];
    else if (std::strcmp(argv[i], "--contact-sheets") == 0) sheets = argv[++i];
  }
  // With --contact-sheets the pictures of a generated root (--out) are laid
  // out for review; nothing is generated.
  if (!sheets.empty() && !source.empty() && !out.empty()) {
    std::string error;
    if (!contentgen::contactSheets((source / "pictures.txt").string(), out.string(), sheets.string(), error)) {
      std::fprintf(stderr, "contentgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (source.empty() || out.empty()) {
    std::fprintf(stderr,
                 "usage: contentgen --source <content dir> --out <content root> [--illustrations <set dir>] "
                 "[--labels]\n"
                 "       contentgen --source <content dir> --out <content root> --contact-sheets <dir>\n");
    return 2;
  }
  // The set is read only when a picture is to be drawn from it; its
  // package description (which holds its version) marks the pictures drawn
  // from it, so another set draws them again.
  contentgen::Illustrations set;
  if (!illustrations.empty()) {
    std::string package;
    if (!readAll(illustrations / "package.json", package)) {
      std::fprintf(stderr, "contentgen: no illustration set in %s\n", illustrations.c_str());
      return 1;
    }
    options.setId = hex(fnv1a(package));
  }
  try {
    fs::create_directories(out);
    Manifest manifest(out / ".contentgen");
    Counts counts;
    if (!illustrations.empty()) {
      options.set = [&set, &illustrations, tried = false, loaded = false]() mutable -> const contentgen::Illustrations* {
        if (!tried) {
          tried = true;
          std::string error;
          loaded = set.load(illustrations.string(), error);
          if (!loaded) std::fprintf(stderr, "contentgen: %s\n", error.c_str());
        }
        return loaded ? &set : nullptr;
      };
    }
    const bool ok = pictures(source / "pictures.txt", out, options, manifest, counts) &&
                    sounds(source / "sounds.txt", out, manifest, counts) &&
                    copyTree(source / "files", out, manifest, counts);
    // Only after a whole run: a failed one must not delete what it missed.
    const int removed = ok ? manifest.removeUnwanted(out) : 0;
    if (!ok || !manifest.save()) return 1;
    std::printf("contentgen: %d written, %d up to date, %d removed\n", counts.made, counts.kept, removed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "contentgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
