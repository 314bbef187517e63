#pragma once

#include "editing/seams.h"

#include <QPointer>

class QFileDialog;
class QWidget;

namespace gildrake
{

// Qt's message boxes and one file-open dialog, kept for the window's whole life so that it
// remembers its folder and the file it last held.
class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget* parent);
    ~QtDialogs() override;

    MessageAnswer message(const MessageRequest& request) override;
    QString openFile(const QString& title, const QString& filter,
                     const QString& startFolder) override;

    // The dialog behind openFile(), created on first use; for tests.
    QFileDialog* fileDialog();

private:
    QWidget* m_parent;
    QPointer<QFileDialog> m_fileDialog;
    QString m_heldFile;
};

} // namespace gildrake
