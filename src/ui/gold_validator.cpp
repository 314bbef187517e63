#include "gold_validator.h"

#include "editing/main_parts.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

namespace gildrake
{

namespace
{

// Characters that would shift the saved work file's rows or fields when it is read back.
constexpr char16_t Breaking[] = {u'\t', u'\r', u'\n', u'"'};

bool addsBreaking(const QString& input, const QString& baseline)
{
    for (char16_t c : Breaking) {
        if (input.count(QChar(c)) > baseline.count(QChar(c)))
            return true;
    }
    return false;
}

// Judges what the user adds, not what the program put in: a gold cell read from the file
// may hold a quote, and that line must stay editable. QLineEdit validates a user edit after
// applying it and undoes it when refused; a text set by the program leaves the box
// unmodified, and that text becomes the baseline the user's additions are measured against.
class GoldValidator : public QValidator
{
public:
    GoldValidator(MainParts& parts, QLineEdit* box) : QValidator(box), m_parts(parts), m_box(box)
    {
        m_baseline = box->text();
    }

    State validate(QString& input, int&) const override
    {
        if (!m_box || !m_box->isModified()) {
            m_baseline = input;
            return Acceptable;
        }
        if (addsBreaking(input, m_baseline))
            return Invalid;
        // The table's encoding is read now: a later construction may load another one.
        if (!m_parts.sprCache.canEncode(input) && m_parts.sprCache.canEncode(m_baseline))
            return Invalid;
        return Acceptable;
    }

private:
    MainParts& m_parts;
    QPointer<QLineEdit> m_box;
    mutable QString m_baseline;
};

} // namespace

void installGoldValidator(MainParts& parts)
{
    parts.txtOR->setValidator(new GoldValidator(parts, parts.txtOR));
}

} // namespace gildrake
