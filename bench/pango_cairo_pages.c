/* The plainest way to draw the benchmark's pages: a 5-column bordered table, a header and a
   footer per page, each cell one Pango layout shown on a cairo PDF surface, with no HTML at all.
   What a report's PDF costs per page above this is the price of its layout engine.
   The rows are made here the way the benchmark's table makes them.
   Usage: pango_cairo_pages ROWS ROWS_PER_PAGE OUTPUT.pdf   (prints milliseconds per page) */
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static const char *const kNames[] = {"Болт М8", "Гайка шестигранная", "Шайба", "Ёрш (щётка)", "Винт"};
static const double kWidths[5] = {50, 170, 60, 70, 100}; /* points */

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void cell(cairo_t *cr, PangoLayout *layout, double x, double y, double w, double h, const char *text)
{
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
    pango_layout_set_text(layout, text, -1);
    cairo_move_to(cr, x + 2, y + 1);
    pango_cairo_show_layout(cr, layout);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s ROWS ROWS_PER_PAGE OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    const int rows = atoi(argv[1]), perPage = atoi(argv[2]);
    if (rows < 1 || perPage < 1)
        return 2;
    const double width = 595.276, height = 841.89, margin = 70.87, rowHeight = 12.5;
    const int pages = (rows + perPage - 1) / perPage;
    const double start = now();
    cairo_surface_t *surface = cairo_pdf_surface_create(argv[3], width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_line_width(cr, 0.5);
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *font = pango_font_description_from_string("Sans 7.5");
    PangoFontDescription *bold = pango_font_description_from_string("Sans Bold 7.5");
    char text[128];
    int row = 1;
    for (int page = 1; page <= pages; ++page) {
        pango_layout_set_font_description(layout, bold);
        snprintf(text, sizeof text, "Остатки на складе, страница %d из %d", page, pages);
        cairo_move_to(cr, margin, margin);
        pango_layout_set_text(layout, text, -1);
        pango_cairo_show_layout(cr, layout);
        pango_layout_set_font_description(layout, font);
        double y = margin + 30;
        for (int i = 0; i < perPage && row <= rows; ++i, ++row, y += rowHeight) {
            double x = margin;
            snprintf(text, sizeof text, "%d", row);
            cell(cr, layout, x, y, kWidths[0], rowHeight, text);
            x += kWidths[0];
            snprintf(text, sizeof text, "%s №%d", kNames[row % 5], row);
            cell(cr, layout, x, y, kWidths[1], rowHeight, text);
            x += kWidths[1];
            snprintf(text, sizeof text, "%d", row % 1000);
            cell(cr, layout, x, y, kWidths[2], rowHeight, text);
            x += kWidths[2];
            snprintf(text, sizeof text, "%d.%02d", (row % 100000) / 100, row % 100);
            cell(cr, layout, x, y, kWidths[3], rowHeight, text);
            x += kWidths[3];
            if (row % 5 == 0)
                text[0] = '\0';
            else
                snprintf(text, sizeof text, "примечание %d", row % 97);
            cell(cr, layout, x, y, kWidths[4], rowHeight, text);
        }
        snprintf(text, sizeof text, "Страница %d / %d", page, pages);
        cairo_move_to(cr, margin, height - margin - 12);
        pango_layout_set_text(layout, text, -1);
        pango_cairo_show_layout(cr, layout);
        cairo_show_page(cr);
    }
    pango_font_description_free(font);
    pango_font_description_free(bold);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const int failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    printf("%.3f\n", (now() - start) * 1000.0 / pages);
    return failed;
}
