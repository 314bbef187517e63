#include "ui/pictured_scroll_bar.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

using namespace gildrake;

class PicturedScrollBarTest : public QObject
{
    Q_OBJECT

private slots:
    void pictureGivesTheStylesPixels_data();
    void pictureGivesTheStylesPixels();
};

namespace
{

// The list's bar: as tall as the list's rows, a page of seven of them.
void shape(QScrollBar& bar, int maximum)
{
    bar.resize(14, 135);
    bar.setPageStep(7);
    bar.setRange(0, maximum);
    bar.setValue(0);
}

QImage painted(QScrollBar& bar)
{
    QPixmap canvas(bar.size());
    canvas.fill(Qt::white);
    bar.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    return canvas.toImage();
}

} // namespace

// Pictured with a long table's slider, the bar lays the picture for any table as long, and
// lets the style draw every other look: scrolled, a short table's longer slider, at the end,
// disabled, resized. Either way it shows what a plain QScrollBar shows.
void PicturedScrollBarTest::pictureGivesTheStylesPixels_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("pictured");
    QTest::newRow("unchanged") << QString() << true;
    QTest::newRow("longer table") << QStringLiteral("longer") << true;
    QTest::newRow("scrolled") << QStringLiteral("scrolled") << false;
    QTest::newRow("short table") << QStringLiteral("short") << false;
    QTest::newRow("at the end") << QStringLiteral("end") << false;
    QTest::newRow("disabled") << QStringLiteral("disabled") << false;
    QTest::newRow("taller") << QStringLiteral("taller") << false;
}

void PicturedScrollBarTest::pictureGivesTheStylesPixels()
{
    QFETCH(QString, change);
    QFETCH(bool, pictured);
    PicturedScrollBar bar(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    shape(bar, 7000);
    bar.pictureLook();
    shape(plain, 7000);
    for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain}) {
        if (change == QLatin1String("longer"))
            b->setMaximum(70000);
        else if (change == QLatin1String("scrolled"))
            b->setValue(3500);
        else if (change == QLatin1String("short"))
            b->setMaximum(3);
        else if (change == QLatin1String("end"))
            b->setValue(b->maximum());
        else if (change == QLatin1String("disabled"))
            b->setEnabled(false);
        else if (change == QLatin1String("taller"))
            b->resize(14, 200);
    }
    const QImage shown = painted(bar);
    QCOMPARE(bar.lookPictured(), pictured);
    QCOMPARE(shown, painted(plain));
}

QTEST_MAIN(PicturedScrollBarTest)
#include "tst_pictured_scroll_bar.moc"
