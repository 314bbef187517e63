#include "ui/plain_label.h"
#include "ui/ui_font.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace gildrake;

class PlainLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useUiFontFamilyEverywhere(); }
    void everyStripPaintsAsQLabel_data();
    void everyStripPaintsAsQLabel();
};

namespace
{

QImage paintStrip(QLabel& label, const QRect& strip)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    label.render(&image, QPoint(), QRegion(strip), QWidget::RenderFlags());
    return image;
}

template <typename Label>
void shape(Label& label, const QString& text, UiFont font, QSize size, Qt::Alignment alignment)
{
    label.setText(text);
    label.setFont(uiFont(font));
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(alignment);
    label.resize(size);
}

} // namespace

// A strip of the label repainted alone, as a control over it asks, gets the pixels QLabel
// gives it, whether the label skips the paint or not: no accent, descender, underscore or
// overhang of a glyph is left out, nor what a change of the text, font, size or alignment
// brings in.
void PlainLabelTest::everyStripPaintsAsQLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<UiFont>("font");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Qt::Alignment>("alignment");
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("step, bold") << QStringLiteral(
                                       "Etape n°1 : Localisation du fichier Building.txt")
                                << UiFont::Bold << QSize(306, 19) << topLeft;
    QTest::newRow("underscores") << QStringLiteral("Coût en Or__________") << UiFont::Regular
                                 << QSize(113, 18) << topLeft;
    QTest::newRow("accents and descenders")
        << QStringLiteral("ÉÂÇ Épée jqyg fj") << UiFont::FrameCaption << QSize(200, 24) << topLeft;
    QTest::newRow("shorter than its text")
        << QStringLiteral("Nom de votre Fichier :") << UiFont::Regular << QSize(151, 9) << topLeft;
    QTest::newRow("centred") << QStringLiteral("Épée jqy") << UiFont::Bold << QSize(120, 40)
                             << Qt::Alignment(Qt::AlignCenter);
    QTest::newRow("right, bottom") << QStringLiteral("fjÉ»") << UiFont::Regular << QSize(80, 30)
                                   << (Qt::AlignRight | Qt::AlignBottom);
}

void PlainLabelTest::everyStripPaintsAsQLabel()
{
    QFETCH(QString, text);
    QFETCH(UiFont, font);
    QFETCH(QSize, size);
    QFETCH(Qt::Alignment, alignment);
    PlainLabel plain;
    QLabel qt;
    // Measured first as another label: nothing of that measure may stay.
    shape(plain, QStringLiteral("i"), UiFont::Regular, QSize(10, 10), Qt::AlignLeft);
    plain.inkRect();
    shape(plain, text, font, size, alignment);
    shape(qt, text, font, size, alignment);
    for (int y = 0; y < size.height(); ++y) {
        const QRect row(0, y, size.width(), 1);
        QCOMPARE(paintStrip(plain, row), paintStrip(qt, row));
    }
    for (int x = 0; x < size.width(); ++x) {
        const QRect column(x, 0, 1, size.height());
        QCOMPARE(paintStrip(plain, column), paintStrip(qt, column));
    }
    QCOMPARE(paintStrip(plain, plain.rect()), paintStrip(qt, qt.rect()));
}

QTEST_MAIN(PlainLabelTest)
#include "tst_plain_label.moc"
