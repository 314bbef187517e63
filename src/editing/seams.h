#pragma once

#include "files/work_folder.h"

#include <QString>

// What a handler asks of the desktop: message boxes and the file-open dialog, the mouse
// pointer, and the folder that takes work files (files/work_folder.h). The window gives the
// real ones; tests give their own.

namespace gildrake
{

enum class MessageIcon { Error, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer defaultButton = MessageAnswer::Ok;
};

// Every message box and the file-open dialog go through here, so tests can answer them and
// see what was asked. Nothing else shows a modal window.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer message(const MessageRequest& request) = 0;
    // Shows the one file-open dialog with a Qt filter such as "Fichier (Artraits.txt)",
    // several entries joined by ";;", listing startFolder, or the folder of its last use when
    // that is empty.
    // Returns the chosen file's full path; a cancelled dialog returns the name it held
    // from its last use (empty the first time).
    virtual QString openFile(const QString& title, const QString& filter,
                             const QString& startFolder) = 0;
};

// A message with a single OK button.
inline void showMessage(Dialogs& dialogs, const QString& text, const QString& title,
                        MessageIcon icon)
{
    MessageRequest request;
    request.text = text;
    request.title = title;
    request.icon = icon;
    request.buttons = MessageButtons::Ok;
    request.defaultButton = MessageAnswer::Ok;
    dialogs.message(request);
}

// A Yes/No question; defaultAnswer is the button a stray Enter presses. True on Yes.
inline bool ask(Dialogs& dialogs, const QString& text, const QString& title,
                MessageAnswer defaultAnswer)
{
    MessageRequest request;
    request.text = text;
    request.title = title;
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = defaultAnswer;
    return dialogs.message(request) == MessageAnswer::Yes;
}

// The main window's mouse pointer.
class BusyPointer
{
public:
    virtual ~BusyPointer() = default;
    virtual void showBusy() = 0;
    virtual void showDefault() = 0;
};

// Shows the busy pointer for a scope and always puts the default one back, whatever path
// the handler leaves by.
class BusyScope
{
public:
    explicit BusyScope(BusyPointer& pointer) : m_pointer(&pointer) { m_pointer->showBusy(); }
    ~BusyScope() { release(); }
    // Restores the default pointer early (before a closing message).
    void release()
    {
        if (m_pointer)
            m_pointer->showDefault();
        m_pointer = nullptr;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyPointer* m_pointer;
};

// What the desktop's session manager offers as the session ends (commitDataRequest).
class SessionEnd
{
public:
    virtual ~SessionEnd() = default;
    // Asks leave to show a question; true when it may.
    virtual bool allowsInteraction() = 0;
    // The question is over.
    virtual void release() = 0;
    // Asks the session manager not to end the session.
    virtual void cancel() = 0;
};

} // namespace gildrake
