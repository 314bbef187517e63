#pragma once

#include "editing/list_find.h"

#include <QWidget>

class QLineEdit;
class QMenuBar;

namespace gildrake
{
struct MainParts;
class GridView;

// The find field over the main window: a line whose name holds the typed text, case and
// accents aside, becomes the list's current one. It reads the list and moves its cursor;
// what follows such a move is the window's (moved()).
class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(MainParts& parts, GridView* list, QWidget* parent);

    QLineEdit* field() const { return m_field; }

    // Ctrl+F: shows the field with the last text selected, and gives it the focus.
    void open();
    // F3 and Return, Shift+F3: the next or previous line, round the list's end. With the
    // field closed, the last text typed; with none yet, the field opens instead.
    void findNext();
    void findPrevious();

signals:
    // The list's cursor is on a line the find went to.
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(FindFrom from);
    void close();
    void showFound(bool found);

    MainParts& m_parts;
    GridView* m_list;
    QLineEdit* m_field;
    QString m_last;
    bool m_escapePressed = false;
};

// The "Édition" menu: its find items, wired to the bar, with their keys.
void addFindMenu(QMenuBar* bar, FindBar* find);

} // namespace gildrake
