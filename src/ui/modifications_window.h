#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace gildrake
{
struct MainParts;
struct TableDifferences;

// "Modifications": read-only, the lines of the working table that differ from the file as
// loaded, or from another table the player chooses. Return or a double click on a line closes
// it and reports the line.
class ModificationsWindow : public QDialog
{
    Q_OBJECT
public:
    ModificationsWindow(MainParts& parts, QWidget* parent);

signals:
    void lineChosen(int listRow);

private:
    void fill(const TableDifferences& differences, const QString& against);
    void compareWithFile();
    void choose(QListWidgetItem* item);

    MainParts& m_parts;
    QLabel* m_summary = nullptr;
    QListWidget* m_lines = nullptr;
};

} // namespace gildrake
