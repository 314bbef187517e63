/*
 * Turns a page into its display name through one switch without a default, so that a compiler can
 * warn of an enumerator left out.
 */
#include "code_page.h"

namespace gildrake
{

QString codePageName(CodePage page)
{
    switch (page) {
    case CodePage::Windows1252:
        return QStringLiteral("Windows-1252");
    case CodePage::Windows1250:
        return QStringLiteral("Windows-1250");
    case CodePage::Windows1251:
        return QStringLiteral("Windows-1251");
    case CodePage::Windows1253:
        return QStringLiteral("Windows-1253");
    case CodePage::Windows1254:
        return QStringLiteral("Windows-1254");
    case CodePage::Windows1257:
        return QStringLiteral("Windows-1257");
    case CodePage::Utf16Le:
        return QStringLiteral("UTF-16 LE");
    case CodePage::Utf16Be:
        return QStringLiteral("UTF-16 BE");
    case CodePage::Utf8:
        // Leaves for the return below, which also gives a value outside the enumeration a name.
        break;
    }
    return QStringLiteral("UTF-8");
}

} // namespace gildrake
