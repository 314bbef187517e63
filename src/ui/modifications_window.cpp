/*
 * Shows the rows where the working table differs from another one, in a modal dialog. The
 * constructor compares sprCache with sprSauve, and compareWithFile() replaces that result with a
 * comparison against a table read from disk. Both go through fill(), which stores each
 * difference's table row in its list item. choose() turns that row into a list row and emits it
 * once the dialog is closed.
 */
#include "modifications_window.h"

#include "editing/construction.h"
#include "editing/file_choice.h"
#include "editing/main_parts.h"
#include "editing/message_titles.h"
#include "editing/table_differences.h"
#include "tables/trait_layout.h"
#include "ui_font.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace gildrake
{

namespace
{

// Holds the row as the table counts it; choose() converts it only when the line is reported.
constexpr int RowRole = Qt::UserRole;

} // namespace

ModificationsWindow::ModificationsWindow(MainParts& parts, QWidget* parent)
    : QDialog(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("frmModifications"));
    setWindowTitle(QStringLiteral("Modifications"));
    setAccessibleName(QStringLiteral("Modifications"));
    setFont(uiFont(UiFont::Regular));
    setModal(true);
    // Closing deletes the dialog, so it must be created with new and not used by its creator
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblModifications"));
    m_summary->setWordWrap(true);
    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("lstModifications"));
    m_lines->setAccessibleName(QStringLiteral("Lignes modifiées"));
    m_lines->setUniformItemSizes(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* compare = buttons->addButton(QStringLiteral("Comparer avec un fichier…"),
                                              QDialogButtonBox::ActionRole);
    compare->setObjectName(QStringLiteral("cmdComparer"));
    // A push button in a dialog is auto-default unless told otherwise, and Return would press it.
    // With this off on both buttons, Return on a line only activates that line.
    compare->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdFermerModifications"));
    close->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_lines, 1);
    layout->addWidget(buttons);
    resize(520, 360);

    connect(compare, &QPushButton::clicked, this, &ModificationsWindow::compareWithFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return, Enter and a double click.
    connect(m_lines, &QListWidget::itemActivated, this, &ModificationsWindow::choose);

    fill(compareTables(parts.sprCache, parts.sprSauve), QStringLiteral("du fichier chargé"));
}

// Replaces the summary and the whole list, so it can run again for each new comparison.
void ModificationsWindow::fill(const TableDifferences& differences, const QString& against)
{
    m_summary->setText(differences.summary(against));
    m_lines->clear();
    for (const LineDifference& line : differences.lines) {
        // The list given as parent appends the item and owns it; clear() deletes it at the next
        // fill.
        auto* item = new QListWidgetItem(line.sentence(), m_lines);
        item->setData(RowRole, line.tableRow);
        // The header lines are shown, not chosen: the list has no row for them.
        item->setFlags(line.isHeader() ? Qt::ItemIsEnabled
                                       : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Selects the first line that can be chosen, passing over headers, so the keyboard has a
    // starting point. With no such line, nothing is selected here.
    for (int i = 0; i < m_lines->count(); ++i) {
        if (m_lines->item(i)->flags() & Qt::ItemIsSelectable) {
            m_lines->setCurrentRow(i);
            break;
        }
    }
}

void ModificationsWindow::compareWithFile()
{
    const QString path = chooseTableToCompare(m_parts);
    if (path.isEmpty())
        return;
    // Read into a local grid: a failed read leaves the comparison on display as it was, and
    // m_parts.sprCache is only compared.
    Grid other;
    const FileResult read = readTableLikeConstruction(m_parts, other, path);
    if (!read.ok()) {
        showMessage(*m_parts.dialogs,
                    read.text.isEmpty() ? QStringLiteral("Le fichier ne peut pas être lu.")
                                        : read.text,
                    SystemErrorTitle, MessageIcon::Error);
        return;
    }
    fill(compareTables(m_parts.sprCache, other),
         QStringLiteral("de « %1 »").arg(QDir::toNativeSeparators(path)));
}

void ModificationsWindow::choose(QListWidgetItem* item)
{
    // Header lines are enabled, so a double click activates them too; they stop here.
    if (!item || !(item->flags() & Qt::ItemIsSelectable))
        return;
    // The row is taken from the item before the dialog closes. Deletion on close waits for the
    // event loop, so the signal can still be emitted after accept().
    const int listRow = layout::listRowOfTableRow(item->data(RowRole).toInt());
    accept();
    emit lineChosen(listRow);
}

} // namespace gildrake
