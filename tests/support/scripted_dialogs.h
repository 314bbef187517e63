#pragma once

#include "editing/seams.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace gildrake::testing
{

class RecordingPointer;

// Answers the program's questions from a script and records every one of them.
class ScriptedDialogs : public Dialogs
{
public:
    const RecordingPointer* pointer = nullptr; // when set, busyWhenAsked is recorded
    std::vector<bool> busyWhenAsked;
    std::vector<MessageRequest> messages;
    std::deque<MessageAnswer> answers; // next answers; Ok/Yes when empty
    QStringList fileTitles;
    QStringList fileFilters;
    QStringList fileFolders;
    std::deque<QString> files;                 // next paths "chosen" in the file dialog
    QString heldFile;                          // what a cancelled dialog reports
    std::function<void()> whileFileDialogOpen; // runs as if the dialog were on screen

    MessageAnswer message(const MessageRequest& request) override
    {
        messages.push_back(request);
        busyWhenAsked.push_back(pointerIsBusy());
        if (!answers.empty()) {
            MessageAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }

    QString openFile(const QString& title, const QString& filter,
                     const QString& startFolder) override
    {
        fileTitles << title;
        fileFilters << filter;
        fileFolders << startFolder;
        if (whileFileDialogOpen)
            whileFileDialogOpen();
        if (!files.empty()) {
            heldFile = files.front();
            files.pop_front();
        }
        return heldFile;
    }

private:
    bool pointerIsBusy() const;
};

// Records the pointer's changes so that a test sees when the busy pointer was on.
class RecordingPointer : public BusyPointer
{
public:
    QStringList calls; // "busy" / "default" in order
    bool busy = false;
    void showBusy() override
    {
        calls << "busy";
        busy = true;
    }
    void showDefault() override
    {
        calls << "default";
        busy = false;
    }
};

inline bool ScriptedDialogs::pointerIsBusy() const
{
    return pointer && pointer->busy;
}

} // namespace gildrake::testing
