#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace gildrake
{
class Grid;

// One line of the working table that differs from another table.
struct LineDifference {
    int tableRow = 0;
    QString name;       // the working table's, as shown
    QStringList gained; // slots, named as in the slot table
    QStringList lost;
    bool goldChanged = false;
    QString goldBefore;
    QString goldAfter;
    bool classChanged = false;
    bool descriptionChanged = false;
    bool otherChanged = false; // the name, or a slot cell rewritten without changing its mark

    bool isHeader() const;
    // As a screen reader says it: "Ligne 12, Épée de la Brume : gagne Tête, Cou ; or 2000 → 1500".
    QString sentence() const;
};

struct TableDifferences {
    int workingRows = 0;
    int otherRows = 0;
    int workingColumns = 0;
    int otherColumns = 0;
    std::vector<LineDifference> lines;

    // The line above the list; `against` names the other table ("du fichier chargé").
    QString summary(const QString& against) const;
};

// Line by line by row, over the rows and columns both tables have; slots, gold, class and
// description are the working table's columns.
TableDifferences compareTables(const Grid& working, const Grid& other);

} // namespace gildrake
