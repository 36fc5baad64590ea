#pragma once

#include "report/engine/page_document.h"
#include "report/engine/text_layout.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QStringView>
#include <optional>
#include <vector>

class QPainter;

// What a box shows when it is drawn on its own, without a page around it.
struct BoxContent {
    QStringView text;
    bool checked = false;
    QImage picture;
};

// What the texts of one style are drawn with, made once for all of them.
struct TextPaint {
    QFont font;
    TextMetrics metrics;
    QPen pen; // the text colour
    explicit TextPaint(const TextStyle& style);
};

// Draws pages of a document with any painter: screen, printer, PDF, pictures.
class PageRenderer {
public:
    explicit PageRenderer(const PageDocument& document);

    // The painter's coordinates are millimetres from the page's top left corner. Boxes in
    // highlight (indexes into the page) are marked as search hits.
    void paint(QPainter& painter, int page, const std::vector<int>& highlight = {}) const;

    // One box as the pages show it, the painter's coordinates in millimetres: the designer draws
    // a template's objects with it, so that what the author sees is what prints.
    static void paintBox(QPainter& painter, PageBox::Kind kind, const QRectF& rect, const BoxStyle& style,
                         const BoxContent& content);

    // Sets a painter up on a device of that resolution (dots per inch) for paint().
    static void scaleToMillimetres(QPainter& painter, double dpi);

private:
    const TextPaint& textPaint(quint32 style) const;

    const PageDocument& m_document;
    mutable std::vector<std::optional<TextPaint>> m_textPaints;
};
