#pragma once
// A prompt seam for tests: records every prompt and answers from queues.

#include <deque>
#include <optional>
#include <vector>

#include "ui/prompts.h"

namespace qrn::test {

struct TRecordedPrompt {
    enum class Kind { Message, Question, FileDialog, Input } kind;
    QString text;     // message or question text; input prompt
    QString caption;  // caption; file dialog title
    MessageIcon icon = MessageIcon::None;
    FileDialogId dialog = FileDialogId::Open;
    TFileDialogRequest request;
    QString initialText; // the input query's editable text
};

class TScriptedPrompts final : public TUserPrompts {
public:
    std::vector<TRecordedPrompt> asked;
    std::deque<Answer> answers;                       // for AskYesNoCancel; Cancel when empty
    std::deque<std::optional<QString>> fileNames;     // for GetFileName; cancelled when empty
    std::deque<std::optional<QString>> inputs;        // for InputQuery; cancelled when empty
    QString initialFolder;

    void ShowMessage(const QString &text, const QString &caption, MessageIcon icon) override
    {
        asked.push_back({TRecordedPrompt::Kind::Message, text, caption, icon, {}, {}, {}});
    }
    Answer AskYesNoCancel(const QString &text, const QString &caption) override
    {
        asked.push_back({TRecordedPrompt::Kind::Question, text, caption, MessageIcon::None, {}, {}, {}});
        return Pop(answers, Answer::Cancel);
    }
    std::optional<QString> GetFileName(FileDialogId dialog, const TFileDialogRequest &request) override
    {
        asked.push_back({TRecordedPrompt::Kind::FileDialog, {}, request.title, MessageIcon::None, dialog, request, {}});
        return Pop(fileNames, std::optional<QString>{});
    }
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt, const QString &text) override
    {
        asked.push_back({TRecordedPrompt::Kind::Input, prompt, caption, MessageIcon::None, {}, {}, text});
        return Pop(inputs, std::optional<QString>{});
    }
    void SetInitialFolder(const QString &folder) override { initialFolder = folder; }

    // Messages shown so far, in order.
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const TRecordedPrompt &p : asked)
            if (p.kind == TRecordedPrompt::Kind::Message)
                texts.push_back(p.text);
        return texts;
    }

private:
    template <typename T> static T Pop(std::deque<T> &queue, T fallback)
    {
        if (!queue.empty()) {
            fallback = std::move(queue.front());
            queue.pop_front();
        }
        return fallback;
    }
};

} // namespace qrn::test
