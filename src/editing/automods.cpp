#include "automods.h"

#include "edit_history.h"
#include "main_parts.h"
#include "message_titles.h"
#include "tables/blank_text.h"
#include "tables/cell_values.h"
#include "tables/trait_layout.h"

#include <QPushButton>

#include <algorithm>
#include <new>

namespace gildrake
{

namespace
{

const QString CrLf = QStringLiteral("\r\n");

// The badge of courage is taken to stand in this row; its name is never checked.
constexpr int BadgeRow = 52;

struct AutoModTexts {
    QString leadIn;
    QString description;
    QString credit;
};

bool confirmed(MainParts& parts, const AutoModTexts& texts)
{
    const QString text = texts.leadIn + CrLf + CrLf + QStringLiteral("Description : ") + CrLf +
                         texts.description + CrLf + CrLf + texts.credit;
    return ask(*parts.dialogs, text, AutoModQuestionTitle, MessageAnswer::Yes);
}

void tell(MainParts& parts, const QString& text, MessageIcon icon)
{
    showMessage(*parts.dialogs, text, AutoModMessageTitle, icon);
}

// Runs the change under the busy pointer as one step of the history, then tells the user and
// opens the save. The change notes each cell before it writes it; it takes the memory of its
// edits before its first write, and memory running out part way puts back what it wrote.
template <typename Change> void apply(MainParts& parts, const QString& caption, Change change)
{
    bool changed = false;
    StepRecorder step(parts);
    try {
        BusyScope busy(*parts.pointer);
        GridBatch batch(parts.sprCache);
        change(parts.sprCache, step);
        changed = step.commit(caption);
    } catch (const std::bad_alloc&) {
        step.rollBack();
        tell(parts,
             QStringLiteral("Mémoire insuffisante pour appliquer l'AutoMod. Rien n'a été changé."),
             MessageIcon::Error);
        return;
    }
    if (changed)
        parts.unsaved.markChanged();
    tell(parts, QStringLiteral("L'AutoMod est appliqué..."), MessageIcon::Information);
    parts.cmdCreer->setEnabled(true);
}

// "n'a aucune ligne", "n'a qu'une ligne", "n'a que 51 lignes": French wants the singular.
QString hasOnly(int count, const QString& noun)
{
    if (count <= 0)
        return QStringLiteral("n'a aucune %1").arg(noun);
    if (count == 1)
        return QStringLiteral("n'a qu'une %1").arg(noun);
    return QStringLiteral("n'a que %1 %2s").arg(count).arg(noun);
}

bool isHandMark(const Grid& grid, int row, int col)
{
    return grid.textEquals(row, col, cells::SlotAllowed) ||
           trimSpaces(grid.text(row, col)) == cells::SlotAllowed;
}

} // namespace

void mnu_01_1_Click(MainParts& parts)
{
    const AutoModTexts texts{
        QStringLiteral(
            "Veuillez cliquer sur \"Oui\", pour appliquer automatiquement l'ambidextrie..."),
        QStringLiteral("Vos héros porteront deux épées ou deux boucliers en même temps "
                       "(1 dans chaque main)."),
        QStringLiteral("Créateur : Tarvel"),
    };
    const int first = layout::firstHandColumn(parts.iColRepere);
    const int second = layout::secondHandColumn(parts.iColRepere);
    // Every refusal comes before the question: a Yes that cannot be honoured is never asked
    // for. A write outside the table is dropped: with the hand columns beyond its edge the
    // marks could not all be copied, and reporting the AutoMod as applied would be untrue.
    const int columns = parts.sprCache.columnCount();
    if (second > columns) {
        const QString missing =
            first > columns
                ? QStringLiteral("les colonnes des deux mains (%1 et %2) n'existent pas")
                      .arg(first)
                      .arg(second)
                : QStringLiteral("la colonne de la seconde main (%1) n'existe pas").arg(second);
        tell(parts,
             QStringLiteral("Le tableau chargé %1 : %2. Rien n'a été changé.")
                 .arg(hasOnly(columns, QStringLiteral("colonne")), missing),
             MessageIcon::Error);
        return;
    }
    if (!confirmed(parts, texts))
        return;

    apply(parts, QStringLiteral("l'ambidextrie"), [first, second](Grid& table, StepRecorder& step) {
        const int n = table.rowCount();
        const QLatin1StringView mark = cells::SlotAllowed;
        bool changed = false;
        const auto mirror = [&](int r, int from, int to) {
            if (isHandMark(table, r, from) && !table.textEquals(r, to, mark)) {
                // Both columns before the first mark: running out of memory changes none.
                if (!changed) {
                    table.reserveEdits(first);
                    table.reserveEdits(second);
                }
                step.before(r, to);
                table.setText(r, to, mark);
                changed = true;
            }
        };
        // Header rows included; the second test sees the first one's write.
        for (int r = 1; r <= n; ++r) {
            mirror(r, first, second);
            mirror(r, second, first);
        }
    });
}

void mnu_01_2_Click(MainParts& parts)
{
    const AutoModTexts texts{
        QStringLiteral("Veuillez cliquer sur \"Oui\", pour appliquer automatiquement le 'Badge "
                       "du Courage'..."),
        QStringLiteral("La médaille du courage permet d'être immunisé aux sorts d'esprit, cet "
                       "AutoMod, l'indique dans la description."),
        QStringLiteral("Créateur : Morsang"),
    };

    const QString badgeText =
        QStringLiteral("\"{Médaille du Courage}\n\n"
                       "La médaille du courage augmente votre Moral de +1\n"
                       "Et immunise vos troupes contre les sorts d'Esprit.\"");
    // Refused before the question, as every check here. The save would refuse the cell;
    // better to say so now than to leave an unsavable table.
    const Grid& table = parts.sprCache;
    const auto lacking = std::find_if(badgeText.begin(), badgeText.end(),
                                      [&table](QChar c) { return !table.canEncode(QString(c)); });
    if (lacking != badgeText.end()) {
        tell(parts,
             QStringLiteral("Le tableau chargé est lu en %1 : cette page de code n'a pas le "
                            "caractère « %2 » du texte français de la médaille du courage. Rien "
                            "n'a été changé.")
                 .arg(codePageName(table.codePage()), QString(*lacking)),
             MessageIcon::Error);
        return;
    }

    // A write outside the table is dropped, so a short table cannot take the new text.
    const int rows = parts.sprCache.rowCount();
    const int columns = parts.sprCache.columnCount();
    if (rows < BadgeRow) {
        tell(parts,
             QStringLiteral("Le tableau chargé %1 : la ligne %2 de la médaille du courage "
                            "n'existe pas. Rien n'a été changé.")
                 .arg(hasOnly(rows, QStringLiteral("ligne")))
                 .arg(BadgeRow),
             MessageIcon::Error);
        return;
    }
    if (columns < 1) {
        tell(parts,
             QStringLiteral("Le tableau chargé n'a aucune colonne : la description de la médaille "
                            "du courage n'existe pas. Rien n'a été changé."),
             MessageIcon::Error);
        return;
    }
    if (!confirmed(parts, texts))
        return;

    apply(parts, QStringLiteral("la rectification de la médaille du courage"),
          [columns, &badgeText](Grid& work, StepRecorder& step) {
              const int col = layout::descriptionColumn(columns);
              if (work.text(BadgeRow, col) == badgeText)
                  return;
              step.before(BadgeRow, col);
              work.setText(BadgeRow, col, badgeText);
          });
}

} // namespace gildrake
