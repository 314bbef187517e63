#include "ui/panel_frame.h"
#include "ui/ui_font.h"

#include <QGroupBox>
#include <QtTest>

#include <memory>

using namespace gildrake;

class PanelFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void pictureGivesTheStylesPixels_data();
    void pictureGivesTheStylesPixels();
};

namespace
{

// A window of the main window's size with a box where the panel stands, over part of which
// lies an opaque child, as the slot table does.
struct Scene {
    QWidget window;
    QGroupBox* box = nullptr;

    explicit Scene(QGroupBox* made)
    {
        window.resize(459, 470);
        box = made;
        box->setParent(&window);
        box->setTitle(QStringLiteral("Données Paramétrables"));
        box->setFont(uiFont(UiFont::FrameCaption));
        box->setGeometry(8, 288, 448, 130);
        auto* table = new QWidget(box);
        table->setAutoFillBackground(true);
        table->setBackgroundRole(QPalette::Base);
        table->setGeometry(8, 18, 433, 79);
        window.show();
    }
};

} // namespace

// Laid as long as the box looks as it did, the picture shows what the style draws; once
// the box has moved or changed, the style draws again.
void PanelFrameTest::pictureGivesTheStylesPixels_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("pictured");
    QTest::newRow("unchanged") << QString() << true;
    QTest::newRow("moved") << QStringLiteral("move") << false;
    QTest::newRow("resized") << QStringLiteral("resize") << false;
    QTest::newRow("larger font") << QStringLiteral("font") << false;
}

void PanelFrameTest::pictureGivesTheStylesPixels()
{
    QFETCH(QString, change);
    QFETCH(bool, pictured);
    auto* frame = new PanelFrame;
    Scene withPicture(frame);
    Scene plain(new QGroupBox);
    QVERIFY(QTest::qWaitForWindowExposed(&withPicture.window));
    QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
    frame->pictureFrame();

    for (QGroupBox* box : {withPicture.box, plain.box}) {
        if (change == QLatin1String("move")) {
            box->move(9, 287);
        } else if (change == QLatin1String("resize")) {
            box->resize(430, 150);
        } else if (change == QLatin1String("font")) {
            QFont larger = box->font();
            larger.setPixelSize(larger.pixelSize() + 6);
            box->setFont(larger);
        }
    }
    const QImage shown = withPicture.window.grab().toImage();
    QCOMPARE(frame->framePictured(), pictured);
    QCOMPARE(shown, plain.window.grab().toImage());
}

QTEST_MAIN(PanelFrameTest)
#include "tst_panel_frame.moc"
