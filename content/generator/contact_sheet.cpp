/*
 * Lays out the pictures named in a table as labelled PNG sheets, one sheet for each section of the
 * table. The table is first parsed whole into sections; each section then gets its own cairo
 * surface, sized from its number of names, filled cell by cell and written out before the next
 * begins. A picture that can't be loaded leaves its cell empty above its name, while a sheet that
 * can't be written ends the run, with the earlier sheets left in place.
 */
#include "content/generator/contact_sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

namespace contentgen {

namespace {

constexpr int kColumns = 6, kCellW = 210, kCellH = 190, kPictureW = 190, kPictureH = 150, kTitleH = 50;

struct Section {
  std::string title;
  std::vector<std::string> names;
};

// Names that come before any section header go into a section titled "pictures". A header with no
// names under it still yields a section.
std::vector<Section> sectionsOf(std::istream& in) {
  std::vector<Section> sections;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# --- ", 0) == 0) {
      sections.push_back({line.substr(6), {}});
      continue;
    }
    // Headers are matched before this cut, which would otherwise empty them as comments.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name;
    if (!(words >> std::quoted(name))) continue;
    if (sections.empty()) sections.push_back({"pictures", {}});
    sections.back().names.push_back(name);
  }
  return sections;
}

// Takes the title up to its first "(" and turns each run of other characters into one hyphen:
// index 3 with "Main menu (old)" gives "03-main-menu.png". The number keeps sheets with equal
// titles apart.
std::string fileNameOf(int index, const std::string& title) {
  std::string slug;
  for (char c : title.substr(0, title.find('('))) {
    if (std::isalnum(static_cast<unsigned char>(c))) slug += char(std::tolower(static_cast<unsigned char>(c)));
    else if (!slug.empty() && slug.back() != '-') slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", index);
  return prefix + slug + ".png";
}

void label(cairo_t* cr, const std::string& text, double cx, double y, double size, double maxW) {
  cairo_set_font_size(cr, size);
  std::string shown = text;
  cairo_text_extents_t e;
  cairo_text_extents(cr, shown.c_str(), &e);
  // A long name keeps its end, where the picture's own part of the name is.
  while (e.x_advance > maxW && shown.size() > 4) {
    // The first pass drops four characters of the name; later ones drop the old dots and one more,
    // so the text shrinks by one each time.
    shown = "..." + shown.substr(4);
    cairo_text_extents(cr, shown.c_str(), &e);
  }
  cairo_move_to(cr, cx - e.x_advance / 2, y);
  cairo_show_text(cr, shown.c_str());
}

}  // namespace

bool contactSheets(const std::string& table, const std::string& root, const std::string& outDir, std::string& error) {
  std::ifstream in(table);
  if (!in) {
    error = "cannot read " + table;
    return false;
  }
  std::filesystem::create_directories(outDir);
  int index = 0;
  for (const Section& section : sectionsOf(in)) {
    ++index;
    // Rounds up: 13 names give (13 + 5) / 6 = 3 rows.
    const int rows = (int(section.names.size()) + kColumns - 1) / kColumns;
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCellW, kTitleH + rows * kCellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.95);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Comic Neue", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.2);
    label(cr, section.title, kColumns * kCellW / 2.0, 34, 24, kColumns * kCellW - 20);
    for (std::size_t i = 0; i < section.names.size(); ++i) {
      const std::string& name = section.names[i];
      const double x = double(i % kColumns) * kCellW + (kCellW - kPictureW) / 2.0;
      const double y = kTitleH + double(i / kColumns) * kCellH;
      // A checked ground, so clear and white parts show.
      for (int cy = 0; cy < kPictureH; cy += 10)
        for (int cx = 0; cx < kPictureW; cx += 10) {
          const double v = ((cx + cy) / 10) % 2 ? 0.8 : 0.9;
          cairo_set_source_rgb(cr, v, v, v);
          cairo_rectangle(cr, x + cx, y + cy, 10, 10);
          cairo_fill(cr);
        }
      cairo_surface_t* picture = cairo_image_surface_create_from_png((root + "/" + name).c_str());
      if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
        const double w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
        // Fits the box but enlarges at most twice: a 64 x 64 picture is drawn at 128 x 128.
        const double scale = std::min({kPictureW / w, kPictureH / h, 2.0});
        cairo_save(cr);
        cairo_translate(cr, x + (kPictureW - w * scale) / 2, y + (kPictureH - h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      cairo_surface_destroy(picture);
      // The checks left their grey as the source colour.
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.2);
      label(cr, name, x + kPictureW / 2.0, y + kPictureH + 20, 12, kCellW - 6);
    }
    cairo_destroy(cr);
    const std::string out = outDir + "/" + fileNameOf(index, section.title);
    // Cairo keeps earlier drawing errors in the surface, so they show up here too.
    const cairo_status_t status = cairo_surface_write_to_png(sheet, out.c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
      error = "cannot write " + out;
      return false;
    }
  }
  return true;
}

}  // namespace contentgen
