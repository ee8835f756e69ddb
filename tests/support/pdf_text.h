// A PDF read back as poppler's pdftotext, pdfinfo and pdfimages see it: the outside oracle of
// printed pages.
#pragma once

#include <string>
#include <vector>

// The text of every page, in page order (pdftotext -layout); empty when the file is no PDF.
std::vector<std::string> PdfPageTexts(const std::string& path);

// One field of pdfinfo, such as "Pages" or "Title", without its label; empty when missing.
std::string PdfInfoField(const std::string& path, const std::string& field);

// The share of a page's pixels darker than level (0 black .. 255 white), the page drawn in grey
// by pdftoppm at a low resolution; -1 when the page cannot be drawn.
double PdfPageShareDarkerThan(const std::string& path, int page, int level);

// The width and height of every picture drawn in the PDF, as "WxH", sorted (pdfimages -list);
// masks are not counted.
std::vector<std::string> PdfImageSizes(const std::string& path);
