#include "ubl/pdf.hpp"

#include <cairo.h>
#include <ft2build.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "ubl/generator.hpp"
#include "ubl/pdf_fonts.hpp"
#include "ubl/words.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kPdfLogTarget = "ubl::pdf";
constexpr double kPageWidthPt = 595.2756;
constexpr double kPageHeightPt = 841.89;
constexpr double kPdfPtPerMm = 72.0 / 25.4;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

std::optional<Rgb> parse_accent(std::string_view hex) {
  std::string text = util::trim(hex);
  std::size_t hashes = 0;
  while (hashes < text.size() && text[hashes] == '#') ++hashes;
  text.erase(0, hashes);
  if (text.size() != 6) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = nibble(text[i * 2]), lo = nibble(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i] = hi * 16 + lo;
  }
  return Rgb{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0};
}

using Fonts = PdfFonts;
const Fonts& fonts() { return pdf_fonts(); }

cairo_status_t pdf_append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// ---- logo decoders: each answers an ARGB32 image surface or an error text ----

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
constexpr std::uint64_t kMaxImageBytes = 512ull * 1024 * 1024;

struct Decoded {
  cairo_surface_t* surface = nullptr;
  std::string error;
};

Decoded surface_from_rgba(int width, int height,
                          const std::function<void(int, int, std::uint8_t*)>& pixel) {
  if (width <= 0 || height <= 0) return {nullptr, "dimensiuni invalide"};
  if (static_cast<std::uint64_t>(width) * height * 4 > kMaxImageBytes) {
    return {nullptr, "imaginea depășește limita de memorie"};
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return {nullptr, "memorie insuficientă"};
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      std::uint8_t p[4];
      pixel(x, y, p);
      const std::uint32_t a = p[3];
      // Premultiplied, as cairo stores it.
      row[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
  return {s, {}};
}

struct PngReader {
  const std::string* bytes;
  std::size_t offset = 0;
};

Decoded decode_png(const std::string& bytes) {
  PngReader reader{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->offset, length);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::string error = cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return {nullptr, error};
  }
  return {s, {}};
}

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

Decoded decode_jpeg(const std::string& bytes) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = [](j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
  };
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return {nullptr, error.message};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  if (static_cast<std::uint64_t>(width) * height * 4 > kMaxImageBytes) {
    jpeg_destroy_decompress(&info);
    return {nullptr, "imaginea depășește limita de memorie"};
  }
  pixels.resize(static_cast<std::size_t>(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return surface_from_rgba(width, height, [&](int x, int y, std::uint8_t* p) {
    const std::uint8_t* s = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    p[0] = s[0];
    p[1] = s[1];
    p[2] = s[2];
    p[3] = 255;
  });
}

Decoded decode_tiff(const std::filesystem::path& path) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {nullptr, "fișier TIFF ilizibil"};
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (static_cast<std::uint64_t>(width) * height * 4 > kMaxImageBytes || width == 0 ||
      height == 0) {
    TIFFClose(tif);
    return {nullptr, "imaginea depășește limita de memorie"};
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  const int ok =
      TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) return {nullptr, "imagine TIFF nedecodabilă"};
  return surface_from_rgba(
      static_cast<int>(width), static_cast<int>(height), [&](int x, int y, std::uint8_t* p) {
        const std::uint32_t v = raster[static_cast<std::size_t>(y) * width + x];
        p[0] = TIFFGetR(v);
        p[1] = TIFFGetG(v);
        p[2] = TIFFGetB(v);
        p[3] = TIFFGetA(v);
      });
}

// Binary PNM (P5 grey, P6 colour) with 8-bit samples.
Decoded decode_pnm(const std::string& bytes) {
  std::size_t at = 2;
  auto next_number = [&]() -> long {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    long value = 0;
    bool any = false;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
      value = value * 10 + (bytes[at++] - '0');
      any = true;
      if (value > 1'000'000) return -1;
    }
    return any ? value : -1;
  };
  const bool colour = bytes[1] == '6';
  const long width = next_number(), height = next_number(), max = next_number();
  if (width <= 0 || height <= 0 || max != 255) return {nullptr, "antet PNM nesuportat"};
  ++at;
  const std::size_t channels = colour ? 3 : 1;
  if (bytes.size() < at + static_cast<std::size_t>(width) * height * channels)
    return {nullptr, "fișier PNM trunchiat"};
  return surface_from_rgba(
      static_cast<int>(width), static_cast<int>(height), [&](int x, int y, std::uint8_t* p) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at +
                        (static_cast<std::size_t>(y) * width + x) * channels;
        p[0] = s[0];
        p[1] = s[colour ? 1 : 0];
        p[2] = s[colour ? 2 : 0];
        p[3] = 255;
      });
}

// Uncompressed 24- and 32-bit BMP.
Decoded decode_bmp(const std::string& bytes) {
  auto u32 = [&](std::size_t o) -> std::uint32_t {
    if (o + 4 > bytes.size()) return 0;
    return static_cast<std::uint8_t>(bytes[o]) | static_cast<std::uint8_t>(bytes[o + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[o + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[o + 3])) << 24;
  };
  auto u16 = [&](std::size_t o) -> std::uint16_t {
    if (o + 2 > bytes.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[o]) |
                                      static_cast<std::uint8_t>(bytes[o + 1]) << 8);
  };
  const std::uint32_t offset = u32(10);
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto raw_height = static_cast<std::int32_t>(u32(22));
  const std::uint16_t bits = u16(28);
  const std::uint32_t compression = u32(30);
  if (width <= 0 || raw_height == 0 || (bits != 24 && bits != 32) ||
      (compression != 0 && !(compression == 3 && bits == 32)))
    return {nullptr, "format BMP nesuportat"};
  const bool bottom_up = raw_height > 0;
  const std::int64_t height = bottom_up ? raw_height : -static_cast<std::int64_t>(raw_height);
  const std::size_t row_bytes =
      ((static_cast<std::size_t>(width) * bits / 8) + 3) & ~std::size_t(3);
  if (bytes.size() < offset + row_bytes * height) return {nullptr, "fișier BMP trunchiat"};
  return surface_from_rgba(width, static_cast<int>(height), [&](int x, int y, std::uint8_t* p) {
    const std::size_t row = bottom_up ? static_cast<std::size_t>(height - 1 - y) : y;
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset + row * row_bytes +
                    static_cast<std::size_t>(x) * (bits / 8);
    p[0] = s[2];
    p[1] = s[1];
    p[2] = s[0];
    p[3] = 255;
  });
}

// The first frame of a GIF, with its transparent colour honoured.
Decoded decode_gif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {nullptr, GifErrorString(error)};
  if (static_cast<std::uint64_t>(gif->SWidth) * gif->SHeight * 4 > kMaxImageBytes) {
    DGifCloseFile(gif, &error);
    return {nullptr, "imaginea depășește limita de memorie"};
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    const char* text = GifErrorString(gif->Error);
    std::string message = text ? text : "imagine GIF nedecodabilă";
    DGifCloseFile(gif, &error);
    return {nullptr, message};
  }
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  int transparent = -1;
  GraphicsControlBlock gcb;
  if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
  const int width = frame.ImageDesc.Width, height = frame.ImageDesc.Height;
  Decoded decoded;
  if (!map) {
    decoded = {nullptr, "GIF fără paletă de culori"};
  } else {
    decoded = surface_from_rgba(width, height, [&](int x, int y, std::uint8_t* p) {
      const int index = frame.RasterBits[static_cast<std::size_t>(y) * width + x];
      if (index == transparent || index >= map->ColorCount) {
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
        return;
      }
      p[0] = map->Colors[index].Red;
      p[1] = map->Colors[index].Green;
      p[2] = map->Colors[index].Blue;
      p[3] = 255;
    });
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

Decoded decode_image(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "fișierul nu poate fi deschis"};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  std::string kind;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
    kind = "png";
  else if (bytes.starts_with("\xFF\xD8\xFF"))
    kind = "jpeg";
  else if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    kind = "gif";
  else if (bytes.starts_with("II*") || bytes.starts_with("MM\0*"))
    kind = "tiff";
  else if (bytes.starts_with("BM"))
    kind = "bmp";
  else if (bytes.size() > 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6'))
    kind = "pnm";
  else {
    const std::string ext = util::ascii_lower(path.extension().string());
    if (ext == ".png")
      kind = "png";
    else if (ext == ".jpg" || ext == ".jpeg")
      kind = "jpeg";
    else if (ext == ".tif" || ext == ".tiff")
      kind = "tiff";
    else if (ext == ".bmp")
      kind = "bmp";
    else if (ext == ".pnm" || ext == ".ppm" || ext == ".pgm")
      kind = "pnm";
    else if (ext == ".gif")
      kind = "gif";
  }
  if (kind == "png") return decode_png(bytes);
  if (kind == "jpeg") return decode_jpeg(bytes);
  if (kind == "tiff") return decode_tiff(path);
  if (kind == "bmp") return decode_bmp(bytes);
  if (kind == "pnm") return decode_pnm(bytes);
  if (kind == "gif") return decode_gif(path);
  return {nullptr, "format de imagine necunoscut"};
}

// A logo is read only from a local absolute path to a regular file: never a network share,
// a device or a path climbing out with "..".
std::optional<std::string> logo_path_problem(std::string_view path) {
  if (path.starts_with("//") || path.starts_with("\\\\")) return "cale de rețea";
  if (!path.starts_with('/')) return "cale relativă";
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find_first_of("/\\");
    if (rest.substr(0, slash) == "..") return "componentă '..'";
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(std::filesystem::path(std::string(path)), ec);
  if (ec) return std::nullopt;  // missing: reported as not found
  const std::string resolved = canonical.string();
  for (std::string_view bad : {"/dev/", "/proc/", "/sys/", "/run/"}) {
    if (resolved.starts_with(bad)) return "fișier de sistem";
  }
  if (!std::filesystem::is_regular_file(canonical, ec)) return "nu este un fișier obișnuit";
  return std::nullopt;
}

// ---- drawing ----

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (part.ends_with('\r')) part.remove_suffix(1);
    out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t space = text.find_first_of(" \t", start);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

class Page {
 public:
  explicit Page(std::string* out) {
    surface_ =
        cairo_pdf_surface_create_for_stream(pdf_append_bytes, out, kPageWidthPt, kPageHeightPt);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, "Factură");
    cr_ = cairo_create(surface_);
  }
  ~Page() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  void text(double x_mm, double y_mm, std::string_view text, bool bold, double size) {
    if (text.empty()) return;
    const std::string owned = util::is_valid_utf8(text) ? std::string(text) : std::string();
    cairo_set_font_face(cr_, bold ? fonts().bold : fonts().regular);
    cairo_set_font_size(cr_, size);
    cairo_set_source_rgb(cr_, colour_.r, colour_.g, colour_.b);
    cairo_move_to(cr_, x_mm * kPdfPtPerMm, kPageHeightPt - y_mm * kPdfPtPerMm);
    cairo_show_text(cr_, owned.c_str());
  }
  // The printed width of a text, in millimetres.
  double width_mm(std::string_view text, bool bold, double size) {
    if (text.empty() || !util::is_valid_utf8(text)) return 0;
    const std::string owned(text);
    cairo_set_font_face(cr_, bold ? fonts().bold : fonts().regular);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, owned.c_str(), &extents);
    return extents.x_advance / kPdfPtPerMm;
  }
  // The text broken at spaces (and inside a word too long for a line) so that no line is
  // wider than the column; line feeds are kept as breaks.
  std::vector<std::string> wrap(std::string_view text, double width, bool bold, double size) {
    std::vector<std::string> out;
    for (const std::string& paragraph : split_lines(text)) {
      std::string current;
      auto flush = [&]() {
        if (!current.empty()) out.push_back(std::move(current));
        current.clear();
      };
      for (const std::string& word : split_words(paragraph)) {
        const std::string joined = current.empty() ? word : current + " " + word;
        if (width_mm(joined, bold, size) <= width) {
          current = joined;
          continue;
        }
        flush();
        // A word wider than the column is cut between characters.
        std::string_view rest = word;
        while (!rest.empty()) {
          const auto cp = util::decode_code_point(rest);
          const std::size_t n = cp ? cp->size : 1;
          const std::string next = current + std::string(rest.substr(0, n));
          if (!current.empty() && width_mm(next, bold, size) > width) flush();
          current += std::string(rest.substr(0, n));
          rest.remove_prefix(n);
        }
      }
      flush();
    }
    if (out.empty()) out.emplace_back();
    return out;
  }
  void line(double x1_mm, double x2_mm, double y_mm) {
    cairo_set_source_rgb(cr_, colour_.r, colour_.g, colour_.b);
    cairo_set_line_width(cr_, 1.0);
    cairo_move_to(cr_, x1_mm * kPdfPtPerMm, kPageHeightPt - y_mm * kPdfPtPerMm);
    cairo_line_to(cr_, x2_mm * kPdfPtPerMm, kPageHeightPt - y_mm * kPdfPtPerMm);
    cairo_stroke(cr_);
  }
  void image(cairo_surface_t* image, double left_mm, double bottom_mm, double scale) {
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    // 300 dpi: one pixel is 72 / 300 points before the scale.
    const double pt_per_px = 72.0 / 300.0 * scale;
    cairo_save(cr_);
    cairo_translate(cr_, left_mm * kPdfPtPerMm,
                    kPageHeightPt - bottom_mm * kPdfPtPerMm - h * pt_per_px);
    cairo_scale(cr_, pt_per_px, pt_per_px);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_rectangle(cr_, 0, 0, w, h);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }
  void new_page() { cairo_show_page(cr_); }
  void set_colour(Rgb colour) { colour_ = colour; }
  void black() { colour_ = Rgb{}; }
  std::string finish() {
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return {};
  }

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  Rgb colour_;
};

Decimal pdf_parse_or_zero(std::string_view text) { return Decimal::parse(text).value_or(0); }

std::string rate_percent(std::string_view rate) {
  return fmt::format("{}%",
                     static_cast<long long>(std::nearbyint(pdf_parse_or_zero(rate).to_double())));
}

// The Romanian display form: points between thousands, a decimal comma.
std::string ro_number(const Decimal& value, unsigned decimals) {
  const std::string fixed = value.to_string_fixed(decimals, RoundingMode::HalfAwayFromZero);
  const std::size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  std::string sign;
  if (!whole.empty() && whole.front() == '-') {
    sign = "-";
    whole.erase(0, 1);
  }
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  if (point == std::string::npos) return sign + grouped;
  return sign + grouped + "," + fixed.substr(point + 1);
}

// Money always with two decimals.
std::string pdf_money(const Decimal& value) { return ro_number(value, 2); }
std::string pdf_money(std::string_view stored) {
  return pdf_money(pdf_parse_or_zero(util::trim(stored)));
}

// A price or quantity with the decimals it carries, at least `least` of them.
std::string exact(std::string_view stored, unsigned least) {
  const Decimal value = pdf_parse_or_zero(util::trim(stored)).normalize();
  return ro_number(value, std::max(least, value.scale()));
}

}  // namespace

std::string truncate_with_ellipsis(std::string_view text, std::size_t max) {
  if (util::count_code_points(text) <= max) return std::string(text);
  if (max == 0) return {};
  return util::truncate_code_points(text, max - 1) + "…";
}

std::string render_invoice_pdf(const UblInvoiceData& data, const InvoiceTemplateOptions& options) {
  const Fonts& f = fonts();
  if (!f.regular || !f.bold) throw AppError::pdf(f.error);
  const InvoiceDocHeader& inv = data.invoice;
  const db::Company& company = data.company;
  const db::Contact& customer = data.customer;
  const Rgb accent = parse_accent(options.accent_hex).value_or(Rgb{});
  const bool modern = options.preset == "modern";
  const bool accent_title = modern || options.preset == "minimal";

  std::string out;
  Page page(&out);
  page.text(15, 282, company.legal_name, true, 16);

  if (company.logo_path && !company.logo_path->empty()) {
    const std::string& path = *company.logo_path;
    std::error_code ec;
    if (const auto problem = logo_path_problem(path)) {
      log::warn(kPdfLogTarget, fmt::format("Invoice logo refused ({}): {}", path, *problem));
    } else if (!std::filesystem::exists(path, ec)) {
      log::warn(kPdfLogTarget, fmt::format("Invoice logo file not found: {}", path));
    } else {
      Decoded decoded = decode_image(path);
      if (!decoded.surface) {
        log::warn(kPdfLogTarget,
                  fmt::format("Invoice logo decode failed ({}): {}", path, decoded.error));
      } else {
        const int width = cairo_image_surface_get_width(decoded.surface);
        const double scale = width < 378 ? 1.0 : 377.95276 / width;
        page.image(decoded.surface, 195 - (width * scale) / 11.811024, 274, scale);
        cairo_surface_destroy(decoded.surface);
      }
    }
  }

  // A storno is a correcting invoice and says so in its title.
  const bool storno =
      data.billing_reference.has_value() || (inv.notes && inv.notes->starts_with("STORNO_OF:"));
  if (accent_title) page.set_colour(accent);
  page.text(15, 274, (storno ? "FACTURĂ STORNO Nr. " : "FACTURĂ Nr. ") + inv.full_number, true, 16);
  page.black();
  page.text(15, 268,
            fmt::format("Data emiterii: {}   Scadență: {}   Monedă: {}",
                        util::iso_to_ro_dot_date(inv.issue_date),
                        util::iso_to_ro_dot_date(inv.due_date), inv.currency),
            false, 9);
  // A foreign-currency invoice states its rate and, as the law asks, its VAT in lei.
  const std::string currency = util::to_upper(util::trim(inv.currency));
  std::optional<Decimal> rate;
  if (currency != "RON" && inv.exchange_rate && std::isfinite(*inv.exchange_rate) &&
      *inv.exchange_rate > 0) {
    rate = Decimal::from_double(*inv.exchange_rate);
  }
  if (rate) {
    const Decimal shown = rate->normalize();
    page.text(105, 268,
              fmt::format("Curs de schimb: 1 {} = {} RON", currency,
                          ro_number(shown, std::max(4u, shown.scale()))),
              false, 9);
  }

  double y = 260;
  const std::string header = util::trim(options.header_note);
  if (!header.empty()) {
    for (const std::string& raw : split_lines(header)) {
      const std::string line = util::trim(raw);
      if (line.empty()) continue;
      page.text(15, y, truncate_with_ellipsis(line, 110), false, 8);
      y -= 4.5;
    }
    y -= 1.5;
  }
  bool has_s = false;
  for (const auto& l : data.lines) has_s = has_s || util::trim(l.vat_category) == "S";
  if (company.cash_vat && has_s) {
    page.text(15, y, "TVA la încasare", true, 9);
    y -= 6;
  }
  if (modern) page.set_colour(accent);
  page.line(15, 195, y + 2);
  page.black();
  y -= 2;
  const double y0 = y;
  if (modern) page.set_colour(accent);
  page.text(15, y0, "FURNIZOR", true, 11);
  page.text(110, y0, "CUMPĂRĂTOR", true, 11);
  page.black();

  // Each block keeps to its own column: a long text wraps instead of running into the next.
  constexpr double kSupplierWidth = 92;
  constexpr double kCustomerWidth = 85;
  auto block_line = [&](double x, double& at, double width, std::string_view text, bool bold,
                        double size) {
    for (const std::string& part : page.wrap(text, width, bold, size)) {
      page.text(x, at, part, bold, size);
      at -= 5;
    }
  };
  double ys = y0 - 5;
  block_line(15, ys, kSupplierWidth, company.legal_name, true, 9);
  block_line(15, ys, kSupplierWidth, "CUI: " + printed_company_code(company), false, 9);
  if (company.registry_number) {
    block_line(15, ys, kSupplierWidth, "Reg. Com.: " + *company.registry_number, false, 9);
  }
  block_line(15, ys, kSupplierWidth, company.address, false, 9);
  block_line(15, ys, kSupplierWidth,
             fmt::format("{}, {}, {}", company.city, company.county, company.country), false, 9);
  if (company.iban) {
    block_line(15, ys, kSupplierWidth,
               company.bank_name ? fmt::format("IBAN: {} ({})", *company.iban, *company.bank_name)
                                 : "IBAN: " + *company.iban,
               false, 8);
  }

  double yc = y0 - 5;
  block_line(110, yc, kCustomerWidth, customer.legal_name, false, 9);
  if (customer.cui)
    block_line(110, yc, kCustomerWidth, "CUI: " + printed_customer_code(customer), false, 9);
  if (customer.address) block_line(110, yc, kCustomerWidth, *customer.address, false, 9);
  {
    const std::string place =
        fmt::format("{}, {}", customer.city.value_or(""), customer.county.value_or(""));
    const auto first = place.find_first_not_of(", ");
    if (first != std::string::npos) block_line(110, yc, kCustomerWidth, place, false, 9);
  }

  const double top = std::min({y0 - 30, ys - 4, yc - 4});
  if (modern) page.set_colour(accent);
  page.line(15, 195, top);
  page.black();
  auto column_headers = [&](double at) {
    page.text(15, at, "Nr", true, 8);
    page.text(23, at, "Denumire", true, 8);
    page.text(80, at, "UM", true, 8);
    page.text(90, at, "Cant.", true, 8);
    page.text(105, at, "Preț unitar", true, 8);
    page.text(135, at, "TVA%", true, 8);
    page.text(150, at, "Valoare", true, 8);
  };
  auto next_page_with_headers = [&]() {
    page.new_page();
    column_headers(282);
    page.line(15, 195, 278);
    y = 272;
  };
  column_headers(top - 5);
  page.line(15, 195, top - 9);
  y = top - 10;
  constexpr double kNameWidth = 55;
  for (const InvoiceDocLine& l : data.lines) {
    y -= 5;
    if (y < 24) next_page_with_headers();
    const std::vector<std::string> names = page.wrap(l.name, kNameWidth, false, 8);
    page.text(15, y, std::to_string(l.position), false, 8);
    page.text(23, y, names.front(), false, 8);
    page.text(80, y, l.unit, false, 8);
    page.text(90, y, exact(l.quantity, 0), false, 8);
    page.text(105, y, fmt::format("{} {}", exact(l.unit_price, 2), inv.currency), false, 8);
    page.text(135, y, rate_percent(l.vat_rate), false, 8);
    page.text(150, y, fmt::format("{} {}", pdf_money(l.subtotal_amount), inv.currency), false, 8);
    for (std::size_t i = 1; i < names.size(); ++i) {
      y -= 4;
      if (y < 24) next_page_with_headers();
      page.text(23, y, names[i], false, 8);
    }
    std::vector<std::string> notes;
    if (l.description && !util::trim(*l.description).empty())
      notes = page.wrap(*l.description, kNameWidth, false, 7);
    if (l.note && !l.note->empty()) {
      for (std::string& part : page.wrap(*l.note, kNameWidth, false, 7))
        notes.push_back(std::move(part));
    }
    for (const std::string& part : notes) {
      y -= 3.5;
      if (y < 24) next_page_with_headers();
      page.text(23, y, part, false, 7);
    }
  }
  y -= 2;
  page.line(15, 195, y);
  y -= 6;
  if (y < 55) {
    page.new_page();
    y = 282;
  }

  if (options.show_vat_detail && !data.lines.empty()) {
    struct Sums {
      Decimal base, vat;
    };
    std::map<std::pair<std::int64_t, std::string>, Sums> groups;
    for (const InvoiceDocLine& l : data.lines) {
      const Decimal key =
          (pdf_parse_or_zero(l.vat_rate) * 100).round_dp(0, RoundingMode::TowardZero);
      Sums& s = groups[{key.to_int64().value_or(0), l.vat_category}];
      s.base += pdf_parse_or_zero(l.subtotal_amount);
      s.vat += pdf_parse_or_zero(l.vat_amount);
    }
    page.text(15, y, "Detaliu TVA:", true, 8);
    y -= 4;
    page.text(15, y, "Cotă", true, 7.5);
    page.text(37, y, "Bază impozabilă", true, 7.5);
    page.text(69, y, "TVA", true, 7.5);
    // The rule sits between the headers and the first row, clear of both.
    page.line(15, 94, y - 1.5);
    y -= 5;
    for (const auto& [key, sums] : groups) {
      if (y < 20) {
        page.new_page();
        y = 282;
      }
      const std::string& cat = key.second;
      const long long whole = std::llround(static_cast<double>(key.first) / 100.0);
      std::string label;
      if (cat == "AE")
        label = "0% (taxare inversă)";
      else if (cat == "E")
        label = "0% (scutit)";
      else if (cat == "G")
        label = "0% (export)";
      else if (cat == "K")
        label = "0% (intracomunitar)";
      else if (cat == "O")
        label = "0% (în afara sferei)";
      else if (cat == "Z")
        label = "0% (cotă zero)";
      else if (cat == "S")
        label = fmt::format("{}%", whole);
      else
        label = fmt::format("{}% ({})", whole, cat);
      page.text(15, y, label, false, 8);
      page.text(37, y, fmt::format("{} {}", pdf_money(sums.base), inv.currency), false, 8);
      page.text(69, y, fmt::format("{} {}", pdf_money(sums.vat), inv.currency), false, 8);
      y -= 4;
    }
  }

  if (y < 35) {
    page.new_page();
    y = 282;
  }
  page.text(125, y, fmt::format("Subtotal: {} {}", pdf_money(inv.subtotal_amount), inv.currency),
            false, 9);
  y -= 5;
  page.text(125, y, fmt::format("TVA: {} {}", pdf_money(inv.vat_amount), inv.currency), false, 9);
  y -= 5;
  if (rate) {
    const Decimal vat = pdf_parse_or_zero(util::trim(inv.vat_amount));
    if (const auto in_lei = vat.checked_mul(*rate)) {
      page.text(125, y, fmt::format("TVA în lei: {} RON", pdf_money(*in_lei)), false, 9);
      y -= 5;
    }
  }
  page.text(125, y, fmt::format("TOTAL: {} {}", pdf_money(inv.total_amount), inv.currency), true,
            11);
  y -= 5;
  if (options.show_words) {
    // Large totals spell long: the words wrap within the totals column.
    const std::string words =
        "(" + amount_in_currency_words(pdf_parse_or_zero(util::trim(inv.total_amount)), currency) +
        ")";
    const std::vector<std::string> parts = page.wrap(words, 70, false, 8);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) y -= 4;
      page.text(125, y, parts[i], false, 8);
    }
  }

  if (inv.notes && !inv.notes->empty()) {
    std::string shown = *inv.notes;
    if (shown.starts_with("STORNO_OF:")) {
      std::string rest = shown.substr(10);
      const auto bar = rest.find('|');
      if (bar != std::string::npos) rest.erase(bar);
      shown = "Storno factură " + rest;
      if (data.billing_reference_date && !data.billing_reference_date->empty())
        shown += " din " + util::iso_to_ro_dot_date(*data.billing_reference_date);
    }
    if (!shown.empty()) {
      y -= 10;
      if (y < 25) {
        page.new_page();
        y = 282;
      }
      page.text(15, y, "Note:", true, 9);
      y -= 5;
      page.text(15, y, shown, false, 8);
    }
  }

  const std::string footer = util::trim(options.footer_note);
  if (!footer.empty()) {
    y -= 10;
    const std::vector<std::string> lines = split_lines(footer);
    const std::size_t n = std::min<std::size_t>(lines.size(), 3);
    if (y < 18 + 4.5 * static_cast<double>(n)) {
      page.new_page();
      y = 282;
    }
    page.line(15, 195, y + 2);
    y -= 2;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string line = util::trim(lines[i]);
      if (line.empty()) continue;
      page.text(15, y, truncate_with_ellipsis(line, 120), false, 8);
      y -= 4.5;
    }
  }

  const std::string error = page.finish();
  if (!error.empty()) throw AppError::pdf(error);
  return out;
}

}  // namespace tovanel::ubl
