#include "ubl/pdf_fonts.hpp"

#include <cairo.h>
#include <ft2build.h>

#include <cairo-ft.h>
#include FT_FREETYPE_H

extern "C" {
extern const unsigned char tovanel_font_regular_start[];
extern const unsigned char tovanel_font_regular_end[];
extern const unsigned char tovanel_font_bold_start[];
extern const unsigned char tovanel_font_bold_end[];
}

namespace tovanel::ubl {

const PdfFonts& pdf_fonts() {
  static const PdfFonts loaded = [] {
    PdfFonts f;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
      f.error = "FreeType nu a putut fi inițializat";
      return f;
    }
    auto load = [&](const unsigned char* start, const unsigned char* end) -> cairo_font_face_t* {
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(library, start, static_cast<FT_Long>(end - start), 0, &face) != 0) {
        f.error = "fontul nu a putut fi încărcat";
        return nullptr;
      }
      cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
      if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
        f.error = cairo_status_to_string(cairo_font_face_status(cf));
        return nullptr;
      }
      return cf;
    };
    f.regular = load(tovanel_font_regular_start, tovanel_font_regular_end);
    if (f.regular) f.bold = load(tovanel_font_bold_start, tovanel_font_bold_end);
    return f;
  }();
  return loaded;
}

}  // namespace tovanel::ubl
