// The links of a page as the PDF's link annotations and named destinations.
#pragma once

struct PageLinkMarks;
class wxDC;

// Marks the page that dc draws (between its StartPage and EndPage) with links: an href that
// starts with "#" leads to the anchor of that name in the same PDF, any other one is a URI.
// Nothing happens on a DC that draws into no PDF surface, such as the preview's or a printer's
// PostScript.
void MarkPdfLinks(wxDC& dc, const PageLinkMarks& marks);
