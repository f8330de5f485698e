#pragma once
// The two Liberation Sans faces carried in the executable, loaded once per process for
// every PDF the program draws (invoices, cash receipts).

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace tovanel::ubl {

struct PdfFonts {
  cairo_font_face_t* regular = nullptr;
  cairo_font_face_t* bold = nullptr;
  std::string error;  // why a face is missing
};

// Both faces, or null ones with the reason in `error`.
const PdfFonts& pdf_fonts();

}  // namespace tovanel::ubl
