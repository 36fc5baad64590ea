// The rich text export writes its markup straight into one buffer, letters escaped and numbers
// formatted by hand: every text must come back from the document as the page has it, and each
// drawing must keep what a reader would otherwise take differently.
#include "report/engine/page_document.h"
#include "report/export/rtf_export.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The texts of the document's text boxes, read back as a reader reads them: escaped letters,
// UTF-16 escapes (each followed by the one fallback letter it declares), line breaks and tabs;
// other control words are formatting.
QStringList shapeTexts(const QByteArray& rtf)
{
    QStringList texts;
    const QByteArray open = "{\\shptxt ";
    for (qsizetype at = rtf.indexOf(open); at >= 0; at = rtf.indexOf(open, at)) {
        at += open.size();
        QString text;
        int depth = 1;
        while (at < rtf.size() && depth > 0) {
            const char c = rtf[at];
            if (c == '{') {
                ++depth;
                ++at;
            } else if (c == '}') {
                --depth;
                ++at;
            } else if (c == '\\' && at + 1 < rtf.size() && QByteArray("\\{}").contains(rtf[at + 1])) {
                text += QChar(rtf[at + 1]);
                at += 2;
            } else if (c == '\\') {
                qsizetype end = at + 1;
                while (end < rtf.size() && std::isalpha(uchar(rtf[end])))
                    ++end;
                const QByteArray word = rtf.mid(at + 1, end - at - 1);
                qsizetype digits = end;
                if (digits < rtf.size() && rtf[digits] == '-')
                    ++digits;
                while (digits < rtf.size() && std::isdigit(uchar(rtf[digits])))
                    ++digits;
                const int value = rtf.mid(end, digits - end).toInt();
                at = digits;
                if (at < rtf.size() && rtf[at] == ' ')
                    ++at; // the control word's delimiter
                if (word == "u") {
                    // A signed 16-bit number: letters above 0x7FFF are negative.
                    EXPECT_TRUE(value >= -32768 && value <= 32767) << "\\u" << value;
                    text += QChar(char16_t(qint16(value)));
                    ++at; // the fallback letter
                } else if (word == "line") {
                    text += u'\n';
                } else if (word == "tab") {
                    text += u'\t';
                } else if (word == "par") {
                    // the end of the text box's paragraph
                } else {
                    EXPECT_TRUE(QByteArrayList({"pard", "plain", "qc", "qr", "tqr", "tqc", "tx", "f", "fs", "cf", "b", "i", "ul"}).contains(word))
                        << "unexpected control word in a text: " << word.constData();
                }
            } else {
                text += QChar(c);
                ++at;
            }
        }
        texts << text;
    }
    return texts;
}

// The shapes of the document, each its header and properties up to its text.
QByteArrayList shapes(const QByteArray& rtf)
{
    QByteArrayList list;
    for (qsizetype at = rtf.indexOf("{\\shp{"); at >= 0; at = rtf.indexOf("{\\shp{", at + 1)) {
        const qsizetype text = rtf.indexOf("{\\shptxt", at);
        const qsizetype end = rtf.indexOf("}}\n", at);
        list << rtf.mid(at, (text >= 0 && text < end ? text : end) - at);
    }
    return list;
}

struct Exported {
    QTemporaryDir dir;
    QString path;
    QByteArray rtf;
};

std::unique_ptr<Exported> exportPage(Page page, const std::vector<BoxStyle>& styles)
{
    PageDocument doc;
    for (const BoxStyle& s : styles)
        doc.addStyle(s);
    doc.addPage(std::move(page));
    auto out = std::make_unique<Exported>();
    out->path = out->dir.filePath(QStringLiteral("texts.rtf"));
    RtfExportFilter filter;
    filter.setFileName(out->path);
    EXPECT_TRUE(filter.run(doc, {}));
    QFile file(out->path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    out->rtf = file.readAll();
    return out;
}


bool canConvert()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The document as LibreOffice prints it (in a profile of its own), read back by pdftotext with
// the option given (-layout: the lines; -bbox: each word and its box in points).
QString convertedText(const Exported& out, const QString& option)
{
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/varnel-lo-XXXXXX"));
    QProcess lo;
    lo.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
             {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(), QStringLiteral("--headless"),
              QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
              out.dir.path(), out.path});
    EXPECT_TRUE(lo.waitForFinished(240000));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {option, out.dir.filePath(QStringLiteral("texts.pdf")), QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000));
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

TEST(RtfExport, TextsComeBackAsThePageHasThem)
{
    // What is written, and what a reader gets back (a carriage return and other control
    // characters have no place in a line and are left out).
    const struct {
        const char16_t* text;
        const char16_t* back;
    } cases[] = {
        {u"Plain 0123456789 text.", u"Plain 0123456789 text."},
        {u"C:\\path {braces} and \\par", u"C:\\path {braces} and \\par"},
        {u"Кириллица, ёЁ", u"Кириллица, ёЁ"},
        {u"€ 12,50 – «quoted»", u"€ 12,50 – «quoted»"},
        {u"ｱｲｳ 漢字", u"ｱｲｳ 漢字"},        // above 0x7FFF: written as negative numbers
        {u"smile \U0001F600!", u"smile \U0001F600!"}, // a surrogate pair, one escape each
        {u"two\nlines", u"two\nlines"},
        {u"tab\there", u"tab\there"},
        {u"cr\r\nlf and \x01 bell", u"cr\nlf and  bell"},
        {u"?", u"?"},
        {u"\u00A0", u"\u00A0"},
    };
    Page page;
    std::vector<BoxStyle> styles(1);
    float y = 10;
    for (const auto& c : cases) {
        PageBox box;
        box.x = 20;
        box.y = y;
        box.width = 150;
        box.height = 12;
        y += 14;
        page.setText(box, QString::fromUtf16(c.text));
        page.boxes.push_back(box);
    }
    const auto out = exportPage(std::move(page), styles);
    for (qsizetype i = 0; i < out->rtf.size(); ++i)
        ASSERT_LT(uchar(out->rtf[i]), 0x80) << "raw byte at " << i;
    const QStringList texts = shapeTexts(out->rtf);
    ASSERT_EQ(texts.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(texts[qsizetype(i)], QString::fromUtf16(cases[i].back)) << "case " << i;

    // And LibreOffice reads them so, line by line in their order.
    if (!canConvert())
        GTEST_SKIP() << "LibreOffice (soffice) or poppler (pdftotext) is not installed; the conversion check did not run";
    QStringList read, expected;
    for (const QString& line : convertedText(*out, QStringLiteral("-layout")).split(u'\n'))
        if (const QString words = line.simplified(); !words.isEmpty())
            read << words;
    for (const auto& c : cases)
        for (const QString& line : QString::fromUtf16(c.back).split(u'\n'))
            if (const QString words = line.simplified(); !words.isEmpty())
                expected << words;
    EXPECT_EQ(read.join(u'|').toStdString(), expected.join(u'|').toStdString());
}

// A drawing says only what differs from a reader's defaults (filled white, a black line of
// 0.75 pt): a rectangle filled white with no line, a framed one with no fill, coloured and
// wider lines, and text boxes that are neither filled nor lined, their side insets the box's
// padding.
TEST(RtfExport, ShapesKeepWhatDiffersFromAReadersDefaults)
{
    std::vector<BoxStyle> styles(5);
    styles[1].fill = Qt::white;
    styles[1].lineWidth = 0;
    styles[2].fill = QColor(0x12, 0x34, 0x56);
    styles[2].lineWidth = 0.3;
    styles[2].lineColor = QColor(0xAB, 0xCD, 0xEF);
    styles[3].lineWidth = 0.264583; // 0.75 pt
    styles[4].text.left = FrameSide{0.5, Qt::red};
    Page page;
    const auto add = [&](PageBox::Kind kind, quint32 style, const QString& text = QString()) {
        PageBox box;
        box.kind = kind;
        box.style = style;
        box.x = 10;
        box.y = 10 + 20 * float(page.boxes.size());
        box.width = 50;
        box.height = 10;
        if (!text.isEmpty())
            page.setText(box, text);
        page.boxes.push_back(box);
    };
    add(PageBox::Kind::Rectangle, 1);
    add(PageBox::Kind::Rectangle, 2);
    add(PageBox::Kind::Rectangle, 3);
    add(PageBox::Kind::Line, 3);
    add(PageBox::Kind::Text, 4, QStringLiteral("framed"));
    const auto out = exportPage(std::move(page), styles);
    const QByteArrayList s = shapes(out->rtf);
    ASSERT_EQ(s.size(), 6);
    const QByteArray place = "\\shpbxpage\\shpbypage\\shpwr3\\shpz";
    for (const QByteArray& shape : s)
        EXPECT_TRUE(shape.contains(place)) << shape.constData();
    const auto props = [](const QByteArray& shape) { return shape.mid(shape.indexOf("{\\sp{")); };
    EXPECT_EQ(props(s[0]), "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fLine}{\\sv 0}}");
    EXPECT_EQ(props(s[1]), "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 5649426}}"
                           "{\\sp{\\sn lineColor}{\\sv 15715755}}{\\sp{\\sn lineWidth}{\\sv 10800}}");
    EXPECT_EQ(props(s[2]), "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 0}}");
    EXPECT_EQ(props(s[3]), "{\\sp{\\sn shapeType}{\\sv 20}}");
    EXPECT_EQ(props(s[4]), "{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 18000}}");
    EXPECT_EQ(props(s[5]), "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"
                           "{\\sp{\\sn dxTextLeft}{\\sv 18000}}{\\sp{\\sn dxTextRight}{\\sv 18000}}");
    // The shapes stack in the page's order.
    for (int i = 0; i < s.size(); ++i)
        EXPECT_TRUE(s[i].contains(place + QByteArray::number(i) + "{")) << s[i].constData();
}

// A text box reaches past its text by the insets a reader gives it anyway; at the paper's top
// and bottom edges that would take it off the paper, and LibreOffice moves such a drawing back
// onto the paper, text and all. There the box keeps to its place and says its insets, so each
// text stands as far below its box's top as in the middle of the page.
TEST(RtfExport, TextsAtThePapersEdgesStayInPlace)
{
    const float tops[] = {0, 140, 291};
    Page page;
    for (const float y : tops) {
        PageBox box;
        box.x = 20;
        box.y = y;
        box.width = 60;
        box.height = 6;
        page.setText(box, QStringLiteral("Edge%1").arg(int(y)));
        page.boxes.push_back(box);
    }
    const auto out = exportPage(std::move(page), std::vector<BoxStyle>(1));
    const QByteArrayList s = shapes(out->rtf);
    ASSERT_EQ(s.size(), 3);
    EXPECT_TRUE(s[0].contains("\\shptop0\\") && s[0].contains("{\\sp{\\sn dyTextTop}{\\sv 9000}}")) << s[0].constData();
    EXPECT_FALSE(s[1].contains("dyText")) << s[1].constData();
    EXPECT_TRUE(s[2].contains("\\shpbottom16838\\") && s[2].contains("{\\sp{\\sn dyTextBottom}{\\sv 0}}")) << s[2].constData();

    if (!canConvert())
        GTEST_SKIP() << "LibreOffice (soffice) or poppler (pdftotext) is not installed; the conversion check did not run";
    const QString words = convertedText(*out, QStringLiteral("-bbox"));
    std::vector<double> below; // each word's top below its box's top, in millimetres
    for (const float y : tops) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>Edge%1<").arg(int(y))).match(words);
        ASSERT_TRUE(m.hasMatch()) << words.toStdString();
        below.push_back(m.captured(1).toDouble() * 25.4 / 72 - y);
    }
    EXPECT_NEAR(below[0], below[1], 0.2);
    EXPECT_NEAR(below[2], below[1], 0.2);
}

// The texts of a row share one text box, each at a tab stop of its alignment, in its own style;
// a text that could run into the next keeps a box of its own. Whichever way, LibreOffice shows
// each where the page has it: a text aligned left starting at its box's padding, one aligned
// right ending there, a centred one about its box's middle.
TEST(RtfExport, TextsOfARowStandWhereThePageHasThem)
{
    std::vector<BoxStyle> styles(3);
    styles[1].text.hAlign = HAlign::Right;
    styles[2].text.hAlign = HAlign::Center;
    styles[2].text.font.bold = true;
    struct Text {
        float x, width;
        quint32 style;
        const char* text;
    };
    const Text row[] = {
        {10, 30, 0, "Left"},
        {45, 30, 1, "Right"},
        {80, 30, 2, "Middle"},
        {115, 20, 0, "Wide-wide"}, // nearly as wide as its box: the next starts a box of its own
        {136, 40, 0, "Next"},
        {180, 20, 0, "Last"},
    };
    Page page;
    for (const Text& t : row) {
        PageBox box;
        box.x = t.x;
        box.y = 20;
        box.width = t.width;
        box.height = 6;
        box.style = t.style;
        page.setText(box, QString::fromLatin1(t.text));
        page.boxes.push_back(box);
    }
    const auto out = exportPage(std::move(page), styles);
    const QByteArrayList s = shapes(out->rtf);
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(out->rtf.contains("\\tqr\\tx")) << out->rtf.constData();
    EXPECT_TRUE(out->rtf.contains("\\tqc\\tx")) << out->rtf.constData();

    if (!canConvert())
        GTEST_SKIP() << "LibreOffice (soffice) or poppler (pdftotext) is not installed; the conversion check did not run";
    const QString words = convertedText(*out, QStringLiteral("-bbox"));
    const double pad = 0.5, mmPerPoint = 25.4 / 72;
    for (const Text& t : row) {
        SCOPED_TRACE(t.text);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>%1<").arg(QLatin1String(t.text)))
                .match(words);
        ASSERT_TRUE(m.hasMatch()) << words.toStdString();
        const double left = m.captured(1).toDouble() * mmPerPoint, right = m.captured(3).toDouble() * mmPerPoint;
        switch (styles[t.style].text.hAlign) {
        case HAlign::Right: EXPECT_NEAR(right, t.x + t.width - pad, 0.3); break;
        case HAlign::Center: EXPECT_NEAR((left + right) / 2, t.x + t.width / 2, 0.3); break;
        default: EXPECT_NEAR(left, t.x + pad, 0.3); break;
        }
        EXPECT_NEAR(m.captured(2).toDouble() * mmPerPoint, 20.5, 0.5);
    }
}

// An underline would run along the tab before the next text, and a tab in a text would take it
// to the next text's stop: such texts keep boxes of their own, and so the row is parted there.
TEST(RtfExport, UnderlinedTextsAndTextsWithTabsKeepTheirOwnBoxes)
{
    std::vector<BoxStyle> styles(2);
    styles[1].text.font.underline = true;
    const struct {
        quint32 style;
        const char16_t* text;
    } row[] = {{0, u"one"}, {0, u"two"}, {1, u"underlined"}, {0, u"a\ttab"}, {0, u"three"}, {0, u"four"}};
    Page page;
    float x = 10;
    for (const auto& t : row) {
        PageBox box;
        box.x = x;
        box.y = 20;
        box.width = 30;
        box.height = 6;
        box.style = t.style;
        x += 32;
        page.setText(box, QString::fromUtf16(t.text));
        page.boxes.push_back(box);
    }
    const auto out = exportPage(std::move(page), styles);
    EXPECT_EQ(shapes(out->rtf).size(), 4);
    // A row's texts each come after the tab that takes them to their stop.
    EXPECT_EQ(shapeTexts(out->rtf).join(u'|').toStdString(), "\tone\ttwo|underlined|a\ttab|\tthree\tfour");
}
