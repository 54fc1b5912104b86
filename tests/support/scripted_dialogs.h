// Answers the program's message boxes and file dialogs in tests, and records them.
#pragma once

#include "probe/prober.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kovrel::testing {

class ScriptedDialogs : public ui::Dialogs {
public:
    ScriptedDialogs() { ui::setDialogs(this); }
    ~ScriptedDialogs() override { ui::setDialogs(nullptr); }

    std::vector<ui::Message> messages;
    std::deque<ui::MessageAnswer> answers;           // for Yes/No boxes; No when empty
    std::deque<std::optional<QString>> pickedFiles;  // nullopt: the user cancels
    std::vector<ui::FileQuestion> fileQuestions;
    // By default a modal dialog counts as cancelled. A test replaces the function with one that
    // fills in the dialog's fields and returns Accepted.
    std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };

    ui::MessageAnswer showMessage(QWidget*, const ui::Message& message) override
    {
        messages.push_back(message);
        // An Ok box takes nothing from answers, so a script lists replies to Yes/No boxes only.
        if (message.buttons == ui::MessageButtons::Ok)
            return ui::MessageAnswer::Ok;
        if (answers.empty())
            return ui::MessageAnswer::No;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<QString> pickFile(QWidget*, const ui::FileQuestion& question) override
    {
        // Recorded before the script is looked at, so cancelled questions count too.
        fileQuestions.push_back(question);
        if (pickedFiles.empty())
            return std::nullopt;
        // The entry is copied out first, because pop_front destroys it.
        const bool picked = pickedFiles.front().has_value();
        const QString file = picked ? *pickedFiles.front() : QString();
        pickedFiles.pop_front();
        return picked ? std::optional<QString>(file) : std::nullopt;
    }

    int runModal(QDialog& dialog) override { return modal(dialog); }

    std::vector<QStringList> choicesAsked;   // the rows of each list offered
    std::deque<std::optional<int>> choices;  // nullopt or none left: the user cancels
    std::optional<int> askChoice(QWidget*, const QString&, const QString&, const QStringList& rows) override
    {
        choicesAsked.push_back(rows);
        if (choices.empty())
            return std::nullopt;
        const auto choice = choices.front();
        choices.pop_front();
        return choice;
    }

    // The texts in the order shown. Comparing them with a one-element list also proves that no
    // second box appeared.
    QStringList texts() const
    {
        QStringList all;
        for (const auto& message : messages)
            all << message.text;
        return all;
    }
};

}  // namespace kovrel::testing

// A test program whose application object is the program's own, so errors
// reach the same report as in the program.
#define KOVREL_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        kovrel::ui::KovrelApplication app(argc, argv);                                                       \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
