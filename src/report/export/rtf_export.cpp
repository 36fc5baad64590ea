#include "report/export/rtf_export.h"

#include "platform/lang.h"
#include "report/engine/page_document.h"
#include "report/engine/text_layout.h"
#include "report/export/drawn_picture.h"
#include "report/export/export_file.h"
#include "report/export/text_frame.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

qint64 twips(double mm)
{
    return std::llround(mm * 1440.0 / 25.4);
}

qint64 emu(double mm)
{
    return std::llround(mm * 36000);
}

// The markup of a page as it is written: appended in place, numbers formatted straight into it,
// so that writing a shape makes no temporary strings. Kept between pages with its capacity.
class RtfText {
public:
    void clear() { m_s.clear(); }
    const std::string& bytes() const { return m_s; }

    RtfText& operator<<(std::string_view s)
    {
        m_s.append(s);
        return *this;
    }
    RtfText& operator<<(char c)
    {
        m_s.push_back(c);
        return *this;
    }
    RtfText& operator<<(qint64 v)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        m_s.append(digits, size_t(end - digits));
        return *this;
    }
    RtfText& operator<<(int v) { return *this << qint64(v); }

    // Plain ASCII only: everything else as a UTF-16 escape with a '?' for readers without
    // Unicode, so that no code page ever decides what a letter is.
    void text(QStringView text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x20 && u < 0x80) {
                if (u == '\\' || u == '{' || u == '}')
                    m_s.push_back('\\');
                m_s.push_back(char(u));
            } else if (u == '\n') {
                m_s.append("\\line ");
            } else if (u == '\t') {
                m_s.append("\\tab ");
            } else if (u >= 0x80) {
                m_s.append("\\u");
                *this << qint64(qint16(u));
                m_s.push_back('?');
            }
            // Other control characters (a carriage return among them) have no place in a line.
        }
    }

    // A picture's bytes as RTF carries them: hexadecimal, in lines of 128 digits.
    void hexLines(const QByteArray& bytes)
    {
        static constexpr char digits[] = "0123456789abcdef";
        m_s.reserve(m_s.size() + size_t(bytes.size()) * 2 + size_t(bytes.size()) / 64 + 1);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            m_s.push_back(digits[b >> 4]);
            m_s.push_back(digits[b & 15]);
            if (i % 64 == 63 || i + 1 == bytes.size())
                m_s.push_back('\n');
        }
    }

private:
    std::string m_s;
};

// What a reader takes for a drawing it is told nothing more about (RTF's shape defaults): filled
// white, a black line of 0.75 pt, text 0.05" in from top and bottom (and 0.1" from the sides).
constexpr qint64 defaultFillColour = 0xFFFFFF;
constexpr qint64 defaultLineWidth = 9525; // EMU
constexpr double defaultInsetY = 25.4 * 0.05; // mm
// A text's room from the sides of its box.
const qint64 textInsetX = emu(textPaddingX);
// How much wider than ours a reader's font may run (another font of the name, other hinting),
// and the most tab stops a paragraph may have in some readers, for the texts of a row.
constexpr double widthSpread = 1.2;
constexpr size_t maxRowTexts = 32;

class RtfWriter {
public:
    RtfWriter(const PageDocument& doc, ExportFile& file) : m_doc(doc), m_file(file)
    {
        RtfText fonts, colours;
        fonts << "{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}";
        m_fonts.insert(QStringLiteral("DejaVu Sans"), 0);
        colours << "{\\colortbl;";
        for (const BoxStyle& s : doc.styles()) {
            const QString& family = s.text.font.family;
            if (!family.isEmpty() && !m_fonts.contains(family)) {
                const int index = int(m_fonts.size());
                m_fonts.insert(family, index);
                fonts << "{\\f" << index << "\\fnil\\fcharset0 ";
                fonts.text(family);
                fonts << ";}";
            }
            for (const QColor& c : {s.text.color, s.text.background, s.text.left.color, s.text.top.color, s.text.right.color,
                                    s.text.bottom.color, s.lineColor, s.fill})
                if (c.isValid() && !m_colours.contains(c.rgb())) {
                    m_colours.insert(c.rgb(), int(m_colours.size()) + 1);
                    colours << "\\red" << c.red() << "\\green" << c.green() << "\\blue" << c.blue() << ';';
                }
        }
        m_charFormats.resize(doc.styles().size());
        m_measures.resize(doc.styles().size());
        const QSizeF first = doc.pageCount() ? doc.pageSize(0) : QSizeF(210, 297);
        RtfText head;
        head << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n" << fonts.bytes() << "}\n" << colours.bytes() << "}\n{\\info{\\title ";
        head.text(Lang.caption("Pages"));
        head << "}}\n\\paperw" << twips(first.width()) << "\\paperh" << twips(first.height())
             << "\\margl283\\margr283\\margt283\\margb283\\viewkind1\n";
        put(head);
    }

    void page(int index)
    {
        const PageRef page = m_doc.page(index);
        m_out.clear();
        if (index > 0)
            m_out << "\\sect";
        const QSizeF size = m_doc.pageSize(index);
        m_out << "\\sectd\\sbkpage\\pgwsxn" << twips(size.width()) << "\\pghsxn" << twips(size.height())
              << (size.width() > size.height() ? "\\lndscpsxn" : "") << "\\marglsxn283\\margrsxn283\\margtsxn283\\margbsxn283\n";
        m_shapes.clear();
        for (const PageBox& b : page->boxes)
            box(*page, b);
        flushRow(*page);
        // The frames and shapes hang on this paragraph; it is kept too small to push anything
        // to a new page.
        m_out << "\\pard\\plain\\fs2\\sl-20\\slmult0 ";
        put(m_out);
        put(m_shapes);
        m_file.write("\\par\n", 5);
    }

    void finish()
    {
        if (m_doc.pageCount() == 0)
            m_file << "\\pard\\plain\\par\n";
        m_file << "}\n";
    }

private:
    void put(const RtfText& text) { m_file.write(text.bytes().data(), qsizetype(text.bytes().size())); }

    int colour(const QColor& c) const { return c.isValid() ? m_colours.value(c.rgb(), 0) : 0; }

    // A text's letters in a style, from the defaults: made once a style. Everything a reader
    // would take anyway (the first font, no colour) is left out.
    const std::string& charFormat(quint32 styleIndex)
    {
        std::string& format = m_charFormats[styleIndex];
        if (!format.empty())
            return format;
        const TextStyle& t = m_doc.style(styleIndex).text;
        RtfText p;
        p << "\\plain";
        if (const int font = m_fonts.value(t.font.family, 0))
            p << "\\f" << font;
        p << "\\fs" << std::max<qint64>(2, std::llround(t.font.size * 2));
        if (const int c = colour(t.color))
            p << "\\cf" << c;
        if (t.font.bold)
            p << "\\b";
        if (t.font.italic)
            p << "\\i";
        if (t.font.underline)
            p << "\\ul";
        format = p.bytes();
        return format;
    }

    std::string_view paragraphAlign(quint32 styleIndex) const
    {
        switch (m_doc.style(styleIndex).text.hAlign) {
        case HAlign::Center: return "\\qc";
        case HAlign::Right: return "\\qr";
        case HAlign::Left:
        case HAlign::Justify: break;
        }
        return {};
    }

    // A paragraph in a frame of its own at its place on the page, text flowing through it.
    void frame(double x, double y, double w, double h)
    {
        m_out << "{\\pard\\plain\\pvpg\\phpg\\posx" << twips(x) << "\\posy" << twips(y) << "\\absw" << std::max<qint64>(1, twips(w))
              << "\\absh-" << std::max<qint64>(1, twips(h)) << "\\dfrmtxtx0\\dfrmtxty0\\wrapthrough";
    }

    void picture(const char* blip, QSize pixels, const QRectF& r, const QByteArray& bytes)
    {
        frame(r.x(), r.y(), r.width(), r.height());
        m_out << "\\fs2{\\pict" << blip << "\\picw" << pixels.width() << "\\pich" << pixels.height() << "\\picwgoal"
              << twips(r.width()) << "\\pichgoal" << twips(r.height()) << '\n';
        m_out.hexLines(bytes);
        m_out << "}\\par}\n";
    }

    // A drawing at its place on the page, over those before it: a rectangle (type 1), a line
    // (type 20) from its top left to its bottom right corner (or up when rising), or a text box
    // (type 202). Text boxes rather than frames hold the texts: the word processors paint a frame
    // white over whatever lies behind it, a text box is clear. The shape's properties follow;
    // the caller closes it with endShape().
    void beginShape(int type, double x0, double y0, double x1, double y1)
    {
        m_shapes << "{\\shp{\\*\\shpinst\\shpleft" << twips(x0) << "\\shptop" << twips(y0) << "\\shpright" << twips(x1) << "\\shpbottom"
                 << twips(y1) << "\\shpbxpage\\shpbypage\\shpwr3\\shpz" << m_shapeCount++ << "{\\sp{\\sn shapeType}{\\sv " << type << "}}";
    }
    void property(std::string_view name, qint64 value) { m_shapes << "{\\sp{\\sn " << name << "}{\\sv " << value << "}}"; }
    void endShape() { m_shapes << "}}\n"; }

    static qint64 bgr(const QColor& c) { return qint64(c.red()) | qint64(c.green()) << 8 | qint64(c.blue()) << 16; }

    // A rectangle's fill and the pen of a rectangle or line, each only where it is not what a
    // reader takes anyway. Lines have no fill.
    void fill(const QColor& c)
    {
        if (!c.isValid())
            property("fFilled", 0);
        else if (bgr(c) != defaultFillColour)
            property("fillColor", bgr(c));
    }
    void pen(const FrameSide& side)
    {
        if (side.width <= 0) {
            property("fLine", 0);
            return;
        }
        if (bgr(side.color) != 0)
            property("lineColor", bgr(side.color));
        if (const qint64 width = emu(side.width); width != defaultLineWidth)
            property("lineWidth", width);
    }

    void rectangle(double x, double y, double w, double h, const QColor& fillColour, const FrameSide& side)
    {
        beginShape(1, x, y, x + w, y + h);
        fill(fillColour);
        pen(side);
        endShape();
    }

    void line(double x, double y, double w, double h, const FrameSide& side, bool rising = false)
    {
        beginShape(20, x, y, x + w, y + h);
        if (rising)
            property("fFlipV", 1);
        pen(side);
        endShape();
    }

    // A clear text box from left to right, as tall as the frame's box, its text starting where
    // the page has it: below the top by the frame's padding and alignment, in from the sides by
    // the inset given. The text box reaches above that and below the box by the insets a reader
    // gives a text box anyway, so that they need not be written; but a reader moves a drawing
    // that leaves the paper back onto it, so at the paper's top or bottom edge the box keeps to
    // its place and says its insets. The side insets are always said: not every reader takes the
    // default there. The paragraph follows; endShape() closes it.
    void beginTextBox(const Page& page, double left, double right, const TextFrame& f, qint64 sideInset)
    {
        const double y0 = f.rect.y() + f.top - defaultInsetY, y1 = f.rect.bottom() + defaultInsetY;
        const bool onPaper = y0 >= 0 && y1 <= double(page.height);
        beginShape(202, left, onPaper ? y0 : f.rect.y(), right, onPaper ? y1 : f.rect.bottom());
        m_shapes << "{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}";
        property("dxTextLeft", sideInset);
        property("dxTextRight", sideInset);
        if (!onPaper) {
            property("dyTextTop", emu(f.top));
            property("dyTextBottom", 0);
        }
    }

    // A text alone in its text box, aligned in it as on the page.
    void text(const Page& page, const PageBox& b, const TextFrame& f)
    {
        beginTextBox(page, f.rect.x(), f.rect.right(), f, textInsetX);
        m_shapes << "{\\shptxt \\pard" << paragraphAlign(b.style) << charFormat(b.style) << ' ';
        m_shapes.text(f.text);
        m_shapes << "\\par}";
        endShape();
    }

    // The texts of a row in one text box, one line, each at its tab stop: where the page starts
    // a text aligned left, ends one aligned right, centres a centred one.
    void textRow(const Page& page)
    {
        double left = m_row.front().frame.rect.left(), right = m_row.front().frame.rect.right();
        for (const RowText& r : m_row) {
            left = std::min(left, r.frame.rect.left());
            right = std::max(right, r.frame.rect.right());
        }
        beginTextBox(page, left, right, m_row.front().frame, 0);
        m_shapes << "{\\shptxt \\pard";
        for (const RowText& r : m_row) {
            const HAlign align = m_doc.style(r.box->style).text.hAlign;
            m_shapes << (align == HAlign::Right ? "\\tqr" : align == HAlign::Center ? "\\tqc" : "") << "\\tx" << twips(r.anchor - left);
        }
        const quint32 first = m_row.front().box->style;
        m_shapes << charFormat(first);
        for (const RowText& r : m_row) {
            if (r.box->style == first) {
                m_shapes << "\\tab ";
                m_shapes.text(r.frame.text);
            } else {
                m_shapes << "\\tab{" << charFormat(r.box->style) << ' ';
                m_shapes.text(r.frame.text);
                m_shapes << '}';
            }
        }
        m_shapes << "\\par}";
        endShape();
    }

    // Texts wait here for the next of their row; any other drawing, or a text that cannot join
    // them, writes them first, so that the page's order of drawing stays.
    void flushRow(const Page& page)
    {
        if (m_row.size() == 1)
            text(page, *m_row.front().box, m_row.front().frame);
        else if (!m_row.empty())
            textRow(page);
        m_row.clear();
    }

    // A text of one line with nothing drawn under it can share a text box with the texts beside
    // it on its row: same top, height, font and size, each ending well before the next begins
    // however much wider a reader's font runs than ours, so that no text passes the next tab
    // stop. A tab of its own would take a text to the next stop, an underline would run along
    // the tab before the next text: such texts keep a box of their own.
    void plainText(const Page& page, const PageBox& b, const TextStyle& t)
    {
        TextFrame f = textFrame(page, b, t);
        if (t.font.underline || f.text.contains(u'\n') || f.text.contains(u'\t')) {
            flushRow(page);
            text(page, b, f);
            return;
        }
        RowText r{&b, std::move(f), 0, 0, 0};
        const double width = textWidth(b.style, r.frame.text) * widthSpread + 0.5;
        switch (t.hAlign) {
        case HAlign::Right:
            r.anchor = b.x + b.width - textPaddingX;
            r.start = r.anchor - width;
            r.end = r.anchor;
            break;
        case HAlign::Center:
            r.anchor = b.x + b.width / 2.0;
            r.start = r.anchor - width / 2;
            r.end = r.anchor + width / 2;
            break;
        case HAlign::Left:
        case HAlign::Justify:
            r.anchor = b.x + textPaddingX;
            r.start = r.anchor;
            r.end = r.anchor + width;
            break;
        }
        // A text that might not keep within its own frame is written alone, where its frame is
        // all the limit there is.
        if (r.start < r.frame.rect.left() || r.end > r.frame.rect.right()) {
            flushRow(page);
            text(page, b, r.frame);
            return;
        }
        if (!m_row.empty()) {
            const RowText& last = m_row.back();
            const TextStyle& lastStyle = m_doc.style(last.box->style).text;
            const bool joins = m_row.size() < maxRowTexts && last.box->y == b.y && last.box->height == b.height
                               && last.frame.top == r.frame.top && lastStyle.font.family == t.font.family
                               && lastStyle.font.size == t.font.size && last.end + 0.3 <= r.start;
            if (!joins)
                flushRow(page);
        }
        m_row.push_back(std::move(r));
    }

    // A text's width in millimetres in a style, from its letters' advances, each measured once:
    // never narrower than the laid-out line (kerning only draws letters closer, ligatures are
    // not made). Letters from further scripts are measured with the whole text.
    double textWidth(quint32 styleIndex, QStringView text)
    {
        Measure& m = m_measures[styleIndex];
        if (!m.metrics) {
            m.metrics = std::make_unique<QFontMetricsF>(reportFont(m_doc.style(styleIndex).text.font));
            m.advances.assign(measuredLetters, -1);
        }
        double width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= measuredLetters)
                return m.metrics->horizontalAdvance(text.toString()) / reportUnitsPerMm;
            if (m.advances[u] < 0)
                m.advances[u] = m.metrics->horizontalAdvance(c);
            width += m.advances[u];
        }
        return width / reportUnitsPerMm;
    }

    void box(const Page& page, const PageBox& b)
    {
        const BoxStyle& style = m_doc.style(b.style);
        const TextStyle& t = style.text;
        if (b.kind == PageBox::Kind::Text && b.length > 0 && !t.background.isValid() && t.top.width <= 0 && t.bottom.width <= 0
            && t.left.width <= 0 && t.right.width <= 0) {
            plainText(page, b, t);
            return;
        }
        flushRow(page);
        switch (b.kind) {
        case PageBox::Kind::Text:
            // Fill and frame sides are drawings under the text, the full size of the box.
            if (t.background.isValid())
                rectangle(b.x, b.y, b.width, b.height, t.background, FrameSide{});
            if (t.top.width > 0)
                line(b.x, b.y, b.width, 0, t.top);
            if (t.bottom.width > 0)
                line(b.x, b.y + b.height, b.width, 0, t.bottom);
            if (t.left.width > 0)
                line(b.x, b.y, 0, b.height, t.left);
            if (t.right.width > 0)
                line(b.x + b.width, b.y, 0, b.height, t.right);
            if (b.length > 0)
                text(page, b, textFrame(page, b, t));
            break;
        case PageBox::Kind::Line: {
            const FrameSide pen{style.lineWidth, style.lineColor};
            if (pen.width <= 0)
                break;
            const double x = std::min(b.x, b.x + b.width), y = std::min(b.y, b.y + b.height);
            line(x, y, std::abs(b.width), std::abs(b.height), pen, (b.width < 0) != (b.height < 0));
            break;
        }
        case PageBox::Kind::Rectangle:
            rectangle(b.x, b.y, b.width, b.height, style.fill, FrameSide{style.lineWidth, style.lineColor});
            break;
        case PageBox::Kind::Picture: {
            if (b.offset == PageDocument::noImage)
                break;
            const QSize pixels = m_doc.imageSize(b.offset);
            QByteArray format;
            const QByteArray bytes = m_doc.embeddableImage(b.offset, &format);
            picture(format == "jpeg" ? "\\jpegblip" : "\\pngblip", pixels, fittedPicture(b.rect(), pixels, style.keepAspect), bytes);
            break;
        }
        case PageBox::Kind::Barcode:
        case PageBox::Kind::Chart: {
            QSize pixels;
            const QByteArray bytes = drawnPicture(m_doc, page, b, &pixels);
            picture("\\pngblip", pixels, b.rect(), bytes);
            break;
        }
        case PageBox::Kind::CheckBox: {
            // A square and, when ticked, a tick of two strokes, drawn as the page draws them.
            const double side = std::min(b.width, b.height);
            const double x = b.x + (b.width - side) / 2, y = b.y + (b.height - side) / 2;
            rectangle(x, y, side, side, QColor(), FrameSide{style.lineWidth, style.lineColor});
            if (b.checked) {
                const FrameSide tick{std::max(style.lineWidth * 1.5, 0.3), style.lineColor};
                line(x + side * 0.2, y + side * 0.55, side * 0.22, side * 0.23, tick);
                line(x + side * 0.42, y + side * 0.25, side * 0.38, side * 0.53, tick, true);
            }
            break;
        }
        }
    }

    const PageDocument& m_doc;
    ExportFile& m_file;
    QHash<QString, int> m_fonts;
    QHash<QRgb, int> m_colours;
    std::vector<std::string> m_charFormats;                 // by style, made when first used
    // Latin, Greek and Cyrillic letters' advances in a style, in layout units.
    static constexpr char16_t measuredLetters = 0x530;
    struct Measure {
        std::unique_ptr<QFontMetricsF> metrics;
        std::vector<double> advances; // -1: not measured yet
    };
    std::vector<Measure> m_measures; // by style, made when first used
    // The texts of a row waiting to share a text box: each with where it may reach, in
    // millimetres, and its tab stop.
    struct RowText {
        const PageBox* box;
        TextFrame frame;
        double start, end, anchor;
    };
    std::vector<RowText> m_row;
    RtfText m_out;    // the page's section and its framed pictures
    RtfText m_shapes; // the page's drawings, laid on its last paragraph
    int m_shapeCount = 0;
};

} // namespace

QString RtfExportFilter::caption() const
{
    return Lang.caption("Rich Text document");
}

bool RtfExportFilter::write(const PageDocument& pages, const ReportProgress& progress)
{
    return writeDocument<RtfWriter>(fileName(), pages, progress);
}
