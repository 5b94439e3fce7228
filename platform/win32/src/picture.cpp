// Pictures of windows for people to look at: each window's recorded drawing
// is replayed on an RGB canvas, children over their parent (the parent does
// not clip its children, as on Windows), with a plain frame and caption
// around a top-level window. Texts use DejaVu Sans through FreeType; the
// Windows font differs, so no test compares pictures with pictures.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "window_system.h"

namespace win32::detail {

namespace {

// Where nothing selects a font, Windows draws in the bold System font; the
// dialog font (DEFAULT_GUI_FONT, 8 points of MS Shell Dlg: Tahoma or
// Microsoft Sans Serif, 11 pixels at 96 dpi) is narrow. The DejaVu faces
// nearest to each.
struct FontFace {
  const char* path;
  int pixels;
};
constexpr FontFace kSystemFace{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 12};
constexpr FontFace kDialogFace{"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", 11};

struct Glyph {
  int width = 0;
  int rows = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<unsigned char> coverage;
};

struct Font {
  explicit Font(FontFace from) : source(from) {}
  FontFace source;
  std::mutex lock;
  bool tried = false;
  bool loaded = false;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int ascender = 12;
  int cell = 16;
  std::unordered_map<char32_t, Glyph> glyphs;
};

// Never freed: pictures may be taken while the process ends.
Font& lf_fontLocked(Font& f) {
  if (!f.tried) {
    f.tried = true;
    if (FT_Init_FreeType(&f.library) == 0 && FT_New_Face(f.library, f.source.path, 0, &f.face) == 0 &&
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(f.source.pixels)) == 0) {
      f.loaded = true;
      f.ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
      f.cell = static_cast<int>((f.face->size->metrics.ascender - f.face->size->metrics.descender) >> 6);
    }
  }
  return f;
}

Font& lf_font(int stockFont) {
  static Font* const system = new Font(kSystemFace);
  static Font* const dialog = new Font(kDialogFace);
  return stockFont == DEFAULT_GUI_FONT ? *dialog : *system;
}

const Glyph& lf_glyphLocked(Font& f, char32_t c) {
  auto it = f.glyphs.find(c);
  if (it != f.glyphs.end()) {
    return it->second;
  }
  Glyph g;
  if (f.loaded && FT_Load_Char(f.face, c, FT_LOAD_RENDER) == 0) {
    const FT_GlyphSlot slot = f.face->glyph;
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, g.width,
                  g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
    }
  } else {
    g.advance = 7;  // no font: a blank of an average width
  }
  return f.glyphs.emplace(c, std::move(g)).first->second;
}

struct Canvas {
  win32_standin::Picture& picture;
  RECT clip;

  void put(int x, int y, std::uint32_t rgb) {
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = rgb;
    }
  }

  void blend(int x, int y, std::uint32_t rgb, unsigned alpha) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || alpha == 0) {
      return;
    }
    std::uint32_t& p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    const auto mix = [&](int shift) {
      const unsigned a = (rgb >> shift) & 0xFF;
      const unsigned b = (p >> shift) & 0xFF;
      return ((a * alpha + b * (255 - alpha)) / 255) << shift;
    };
    p = mix(16) | mix(8) | mix(0);
  }

  void fill(RECT r, std::uint32_t rgb) {
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = rgb;
      }
    }
  }

  // The end point is not drawn, as with LineTo.
  void line(POINT a, POINT b, std::uint32_t rgb, int width) {
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    int x = a.x;
    int y = a.y;
    while (x != b.x || y != b.y) {
      for (int i = 0; i < width; ++i) {
        for (int j = 0; j < width; ++j) {
          put(x + i - width / 2, y + j - width / 2, rgb);
        }
      }
      const int e2 = 2 * error;
      if (e2 >= dy) {
        error += dy;
        x += sx;
      }
      if (e2 <= dx) {
        error += dx;
        y += sy;
      }
    }
  }

  void text(int x, int y, std::wstring_view units, std::uint32_t rgb, int stockFont) {
    Font& f = lf_font(stockFont);
    std::lock_guard lock(f.lock);
    lf_fontLocked(f);
    int penX = x;
    const int baseline = y + f.ascender;
    for (char32_t c : codePointsOf(units)) {
      const Glyph& g = lf_glyphLocked(f, c);
      for (int row = 0; row < g.rows; ++row) {
        for (int col = 0; col < g.width; ++col) {
          blend(penX + g.left + col, baseline - g.top + row, rgb,
                g.coverage[static_cast<std::size_t>(row) * g.width + col]);
        }
      }
      penX += g.advance;
    }
  }
};

RECT lf_offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

RECT lf_intersection(RECT a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  if (a.right < a.left) {
    a.right = a.left;
  }
  if (a.bottom < a.top) {
    a.bottom = a.top;
  }
  return a;
}

void lf_replay(Canvas& canvas, const std::vector<win32_standin::DrawOp>& ops, int ox, int oy) {
  for (const win32_standin::DrawOp& op : ops) {
    const std::uint32_t colour = win32_standin::pixelOf(op.colour);
    switch (op.kind) {
      case win32_standin::DrawKind::Fill:
        canvas.fill(lf_offset(op.rect, ox, oy), colour);
        break;
      case win32_standin::DrawKind::Line:
        canvas.line(POINT{op.from.x + ox, op.from.y + oy}, POINT{op.to.x + ox, op.to.y + oy}, colour,
                    std::max(1, op.penWidth));
        break;
      case win32_standin::DrawKind::Text:
        if (op.bkMode == OPAQUE) {
          const int x = op.from.x + ox;
          const int y = op.from.y + oy;
          canvas.fill(RECT{x, y, x + textWidth(op.units, op.stockFont), y + textCellHeight(op.stockFont)},
                      win32_standin::pixelOf(op.bkColour));
        }
        canvas.text(op.from.x + ox, op.from.y + oy, op.units, colour, op.stockFont);
        break;
    }
  }
}

struct Shape {
  bool exists = false;
  RECT rect{};
  DWORD style = 0;
  bool visible = false;
  std::wstring text;
  std::vector<win32_standin::DrawOp> ops;
  std::vector<HWND> children;
};

Shape lf_shape(HWND hwnd) {
  return withWindow(hwnd, [](Window* w) {
    Shape s;
    if (w != nullptr) {
      s.exists = true;
      s.rect = w->rect;
      s.style = w->style;
      s.visible = w->visible;
      s.text = w->text;
      s.ops = w->lastPaint;
      s.children = w->children;
    }
    return s;
  });
}

void lf_repaintTree(HWND hwnd) {
  win32_standin::paintNow(hwnd);
  for (HWND child : childHandles(hwnd)) {
    if (IsWindowVisible(child)) {
      lf_repaintTree(child);
    }
  }
}

// Draws a window's client drawing at (ox, oy) and its children over it.
void lf_drawClient(Canvas& canvas, HWND hwnd, int ox, int oy, RECT clip) {
  const Shape s = lf_shape(hwnd);
  if (!s.exists) {
    return;
  }
  const RECT in = frameInsets(s.style);
  const RECT client{ox, oy, ox + (s.rect.right - s.rect.left - in.left - in.right),
                    oy + (s.rect.bottom - s.rect.top - in.top - in.bottom)};
  canvas.clip = lf_intersection(client, clip);
  lf_replay(canvas, s.ops, ox, oy);
  for (HWND child : s.children) {
    const Shape c = lf_shape(child);
    if (!c.exists || !c.visible) {
      continue;
    }
    const RECT outer = lf_offset(c.rect, ox, oy);
    const RECT childClip = lf_intersection(outer, lf_intersection(client, clip));
    const RECT childIn = frameInsets(c.style);
    if ((c.style & WS_BORDER) != 0) {
      canvas.clip = childClip;
      const std::uint32_t edge = 0x7A7A7A;
      canvas.fill(RECT{outer.left, outer.top, outer.right, outer.top + 1}, edge);
      canvas.fill(RECT{outer.left, outer.bottom - 1, outer.right, outer.bottom}, edge);
      canvas.fill(RECT{outer.left, outer.top, outer.left + 1, outer.bottom}, edge);
      canvas.fill(RECT{outer.right - 1, outer.top, outer.right, outer.bottom}, edge);
    }
    lf_drawClient(canvas, child, outer.left + childIn.left, outer.top + childIn.top, childClip);
  }
}

void lf_drawFrame(Canvas& canvas, const Shape& s) {
  const int w = canvas.picture.width;
  const int h = canvas.picture.height;
  canvas.clip = RECT{0, 0, w, h};
  canvas.fill(RECT{0, 0, w, h}, 0xF0F0F0);
  canvas.fill(RECT{0, 0, w, 1}, 0x707070);
  canvas.fill(RECT{0, h - 1, w, h}, 0x707070);
  canvas.fill(RECT{0, 0, 1, h}, 0x707070);
  canvas.fill(RECT{w - 1, 0, w, h}, 0x707070);
  canvas.fill(RECT{1, 1, w - 1, 26}, 0xFFFFFF);
  canvas.text(8, 6, s.text, 0x000000, SYSTEM_FONT);
  if ((s.style & WS_SYSMENU) != 0) {
    canvas.line(POINT{w - 22, 9}, POINT{w - 13, 18}, 0x000000, 1);
    canvas.line(POINT{w - 14, 9}, POINT{w - 23, 18}, 0x000000, 1);
  }
}

}  // namespace

int textWidth(std::wstring_view units, int stockFont) {
  Font& f = lf_font(stockFont);
  std::lock_guard lock(f.lock);
  lf_fontLocked(f);
  int width = 0;
  for (char32_t c : codePointsOf(units)) {
    width += lf_glyphLocked(f, c).advance;
  }
  return width;
}

int textCellHeight(int stockFont) {
  Font& f = lf_font(stockFont);
  std::lock_guard lock(f.lock);
  return lf_fontLocked(f).cell;
}

namespace {

std::atomic<bool> g_pictureBeforeCloseTaken{false};

}  // namespace

void writePictureBeforeClose(HWND hwnd) {
  writeRequestedPicture(hwnd);
  g_pictureBeforeCloseTaken = true;
}

void startPicturesOfNewRun() { g_pictureBeforeCloseTaken = false; }

void writeRequestedPicture(HWND hwnd) {
  const char* path = std::getenv("HLCR_WINDOW_PNG");
  if (path == nullptr || *path == 0 || !ownedByCurrentThread(hwnd) || g_pictureBeforeCloseTaken.load()) {
    return;
  }
  std::string error;
  if (!win32_standin::renderPng(hwnd, path, &error)) {
    std::fprintf(stderr, "HLCR_WINDOW_PNG: %s\n", error.c_str());
  }
}

}  // namespace win32::detail

namespace win32_standin {

using namespace win32::detail;

Picture renderWindow(HWND hwnd) {
  Picture picture;
  if (!IsWindow(hwnd) || !ownedByCurrentThread(hwnd)) {
    addDiagnostic("renderWindow: no such window, or a window of another thread");
    return picture;
  }
  lf_repaintTree(hwnd);
  const Shape s = lf_shape(hwnd);
  picture.width = std::max<LONG>(1, s.rect.right - s.rect.left);
  picture.height = std::max<LONG>(1, s.rect.bottom - s.rect.top);
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0xF0F0F0);
  Canvas canvas{picture, RECT{0, 0, picture.width, picture.height}};
  const bool topLevel = GetParent(hwnd) == nullptr;
  if (topLevel && (s.style & WS_CAPTION) == WS_CAPTION) {
    lf_drawFrame(canvas, s);
  }
  const RECT in = frameInsets(s.style);
  lf_drawClient(canvas, hwnd, in.left, in.top, RECT{0, 0, picture.width, picture.height});
  return picture;
}

bool writePng(const Picture& picture, const std::filesystem::path& path, std::string* error) {
  const auto fail = [&](std::string why) {
    if (error != nullptr) {
      *error = std::move(why);
    }
    return false;
  };
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return fail("empty picture");
  }
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) {
    return fail("cannot write " + path.string());
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("libpng could not start");
  }
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("libpng failed writing " + path.string());
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.at(x, y);
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    return fail("cannot finish " + path.string());
  }
  return true;
}

bool renderPng(HWND hwnd, const std::filesystem::path& path, std::string* error) {
  const Picture picture = renderWindow(hwnd);
  if (picture.pixels.empty()) {
    if (error != nullptr) {
      *error = "no window to draw";
    }
    return false;
  }
  return writePng(picture, path, error);
}

}  // namespace win32_standin
