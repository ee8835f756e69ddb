// The DC that the body's parser measures its words on.
#pragma once

#include <memory>

#include <wx/dc.h>

class wxHtmlContainerCell;
class wxHtmlWinParser;

// Measures text exactly as the DC it is given does, remembering the extents of each word in each
// font: the text of a report repeats its words, and a word measured by wxGTK's own DC is a
// new Pango layout every time. Nothing can be drawn on it. measured must outlive it.
//
// On a DC that draws into an image through cairo, and on a PaperMeasuringDC, the words that parser
// makes into cells are measured later and on several threads at once: a cell made meanwhile holds a
// placeholder, and MeasureWords must be called on the parser's product before anything reads a
// cell's size. A subscript or superscript is measured at once, since the parser places it by its
// height.
class TextMeasuringDC : public wxDC
{
public:
    TextMeasuringDC(wxDC& measured, const wxHtmlWinParser& parser);
    ~TextMeasuringDC() override;

    void MeasureWords(wxHtmlContainerCell& root);

private:
    class Impl;
    Impl* m_impl = nullptr;  // owned by wxDC
};

// A DC of the paper that measures text as the PDF's and the printer's DC measure it (GTK's print
// context: Pango at 72 dpi with unhinted metrics on a PDF surface, fonts sized as wxGTK sizes them
// for printing) and draws nothing. A layout made on it is the layout of the printed pages at that
// resolution, whatever DC draws it: the preview lays out on it and draws scaled.
class PaperMeasuringDC : public wxDC
{
public:
    // resolution in pixels per inch; the page in those pixels and in millimetres.
    PaperMeasuringDC(int resolution, const wxSize& pagePixels, const wxSize& pageMm);
    ~PaperMeasuringDC() override;
};
