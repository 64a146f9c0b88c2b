/*
 * Draws laid-out pages with cairo and streams the PDF bytes to a file descriptor through a
 * callback. write_pdf() loads the font, works out one scale for the whole document from its widest
 * line and its lines per sheet, and draws each line as one string. Success is judged only after
 * the surface is finished, since output may still be written then. An errno noted by the callback
 * takes precedence over cairo's own status.
 */
#include "platform/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace zv {
namespace {

constexpr int kReportColumns = 80;
// Where the baseline lies in a line, as a share of the line pitch.
constexpr double kBaseline = 0.78;

// Carries the errno past cairo, which passes on only a general write error. It lives on the stack
// of write_pdf(), so the surface must be finished before that returns.
struct Sink {
  int fd;
  int error = 0;
};

cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  while (length > 0) {
    ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= unsigned(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// The font face from its file; the FreeType face lives as long as cairo's
// face, which may outlive the document in cairo's caches.
cairo_font_face_t* load_font(std::string* detail) {
  // Shared by later calls and never freed, because a face still held by cairo needs its library.
  static FT_Library library = nullptr;
  if (!library && FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, kPdfFontPath, 0, &face) != 0) {
    if (detail) *detail = std::string("cannot load the font ") + kPdfFontPath;
    return nullptr;
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  static const cairo_user_data_key_t key{};
  // Ties the FreeType face to the end of cairo's face. If that fails, nothing else would release
  // it, so both are released here, cairo's first because it uses the other.
  if (cairo_font_face_set_user_data(cf, &key, face, [](void* f) {
        FT_Done_Face(static_cast<FT_Face>(f));
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    return nullptr;
  }
  return cf;
}

std::string line_utf8(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size());
  // The unsigned type is needed for the test against 0xFF, which a signed char would never equal.
  for (unsigned char c : cp437) {
    // NUL and 0xFF are blanks on the screen; drawn as plain blanks so that
    // copied text holds no odd spaces.
    if (c == 0x00 || c == 0xFF)
      out += ' ';
    else
      out += platform::cp437_to_utf8(c);
  }
  return out;
}

}  // namespace

int label_lines_on(const Paper& paper) {
  // Rounds down so that no line runs into the margin: A4 leaves 756.85 points, or 63 lines, and
  // Letter 706.96 points, or 58.
  return int((paper.height_pt - 2 * kPdfMarginPt) / kLabelLinePt);
}

int write_pdf(int fd, const PdfDocument& doc, const Paper& paper, std::string* detail) {
  cairo_font_face_t* font = load_font(detail);
  if (!font) return ENOENT;

  Sink sink{fd};
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_fd, &sink, paper.width_pt, paper.height_pt);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, doc.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zelvantor");
  cairo_t* cr = cairo_create(surface);

  // Lines hold one byte per character, so their size is their width in columns. On Letter, 80
  // columns are 6.59 points each; a line of 132 narrows every page to 3.99.
  size_t widest = kReportColumns;
  for (const PrintedPage& p : doc.pages)
    for (const std::string& l : p.lines) widest = std::max(widest, l.size());
  const double width = paper.width_pt - 2 * kPdfMarginPt;
  const double height = paper.height_pt - 2 * kPdfMarginPt;
  const double column = width / double(widest);
  // On Letter, 66 lines get 10.71 points each. The lower bound of 1 avoids a division by zero.
  const double line = doc.keep_pitch ? kLabelLinePt : height / std::max(1, doc.sheet_lines);

  cairo_set_font_face(cr, font);
  // Scale the font so that one character is one column wide exactly.
  cairo_set_font_size(cr, 1.0);
  cairo_text_extents_t em;
  cairo_text_extents(cr, "M", &em);
  // Measured at size 1, the advance is the share of the font size that a character takes in width.
  // With 0.6, a column of 6.59 points needs a size of 10.98.
  const double advance = em.x_advance > 0 ? em.x_advance : 0.6;
  const double size_x = column / advance;
  // The height is capped at the line pitch, so glyphs are flattened rather than run into the next
  // line: 10.98 becomes 10.71 in the case above.
  const double size_y = std::min(size_x, line);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, size_x, size_y);
  cairo_set_font_matrix(cr, &m);
  cairo_set_source_rgb(cr, 0, 0, 0);

  for (const PrintedPage& page : doc.pages) {
    for (size_t i = 0; i < page.lines.size(); ++i) {
      // An empty line draws nothing but keeps its place, since the position comes from the index.
      if (page.lines[i].empty()) continue;
      cairo_move_to(cr, kPdfMarginPt, kPdfMarginPt + (double(i) + kBaseline) * line);
      cairo_show_text(cr, line_utf8(page.lines[i]).c_str());
    }
    cairo_show_page(cr);
  }
  if (doc.pages.empty()) cairo_show_page(cr);  // a document has at least one page
  // Must be read before the context is destroyed; errors from finishing show up in the surface's
  // status instead.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(font);
  if (sink.error != 0) return sink.error;
  if (status != CAIRO_STATUS_SUCCESS) {
    if (detail) *detail = cairo_status_to_string(status);
    return EIO;
  }
  return 0;
}

}  // namespace zv
