#include "program_text.h"

#include <QLineEdit>
#include <QVariant>

namespace gildrake
{

namespace
{

constexpr char DesignedLimit[] = "gildrakeDesignedMaxLength";

// The designed limit of the box, remembered on first use. From then on every edit by the
// user narrows the box to what it holds, so typing can never go past the designed limit,
// even in a box the program widened.
int designedLimit(QLineEdit* box)
{
    const QVariant known = box->property(DesignedLimit);
    if (known.isValid())
        return known.toInt();
    const int limit = box->maxLength();
    box->setProperty(DesignedLimit, limit);
    QObject::connect(box, &QLineEdit::textEdited, box, [box, limit](const QString& text) {
        box->setMaxLength(qMax(limit, int(text.size())));
    });
    return limit;
}

} // namespace

void setProgramText(QLineEdit* box, const QString& text)
{
    if (!box)
        return;
    const int limit = designedLimit(box);
    if (text.size() > limit) {
        // Widen before setting: setMaxLength never cuts a text that already fits.
        box->setMaxLength(int(text.size()));
        box->setText(text);
    } else {
        // Set before narrowing, for the same reason.
        box->setText(text);
        box->setMaxLength(limit);
    }
}

} // namespace gildrake
