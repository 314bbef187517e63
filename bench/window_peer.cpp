// The plain Qt windows that gildrake_screen_bench sets beside the program's first screens.
//
//   gildrake_window_peer --start PICTURE   a frameless window of the title window's size in the
//                                          middle of the screen, the picture painted in it
//   gildrake_window_peer --construct TABLE a window of the main window's client size with a
//                                          "Construction..." button where the program has
//                                          it; its click reads TABLE, decodes the names from
//                                          the third line on in Windows-1252 and shows them
//                                          in a QTableView of the list's place, size, font
//                                          and row height
#include "tables/code_page.h"
#include "tables/text_codec.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include <cstdio>

using namespace gildrake;

namespace
{

class PictureWindow : public QWidget
{
public:
    explicit PictureWindow(const QString& picture)
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture)
    {
        setFixedSize(399, 199);
        const QRect area = screen()->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

// The list's two columns: an empty marker and the name.
class NameModel : public QAbstractTableModel
{
public:
    void reset(QStringList names)
    {
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return int(m_names.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& at, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return at.column() == 1 ? m_names.at(at.row()) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return section == 0 ? QStringLiteral("...") : QStringLiteral("Nom des Artefacts...");
    }

private:
    QStringList m_names;
};

QStringList namesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList names;
    qsizetype at = 0;
    for (int line = 1; at < bytes.size(); ++line) {
        qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0)
            end = bytes.size();
        if (line >= 3) {
            qsizetype tab = bytes.indexOf('\t', at);
            if (tab < 0 || tab > end)
                tab = end;
            names << codec::decode(CodePage::Windows1252, bytes.constData() + at, tab - at);
        }
        at = end + 2;
    }
    return names;
}

// The designed layout is in twips; 15 of them make one pixel, as in the program.
QRect twipRect(int x, int y, int w, int h)
{
    return QRect(x / 15, y / 15, w / 15, h / 15);
}

int construct(const QString& table)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Construction"));
    window.setFixedSize(459, 470);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    window.setFont(font);

    auto* button = new QPushButton(QStringLiteral("Construction..."), &window);
    button->setGeometry(twipRect(120, 1080, 1935, 375));
    NameModel model;
    auto* view = new QTableView(&window);
    view->setModel(&model);
    view->setGeometry(twipRect(120, 1920, 6210, 2055));
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->resizeSection(
        0, qRound((view->width() - 2 * view->frameWidth()) * 5.25 / 52.6));
    QObject::connect(button, &QPushButton::clicked,
                     [&model, table] { model.reset(namesOf(table)); });

    const QRect area = window.screen()->availableGeometry();
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0) {
        PictureWindow window(QString::fromLocal8Bit(argv[2]));
        window.show();
        return QApplication::exec();
    }
    if (argc == 3 && qstrcmp(argv[1], "--construct") == 0)
        return construct(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s --start PICTURE | --construct TABLE\n", argv[0]);
    return 2;
}
