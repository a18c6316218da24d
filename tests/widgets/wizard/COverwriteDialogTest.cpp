#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "support/GuiTest.h"
#include "widgets/wizard/COverwriteDialog.h"

namespace pellumar {
namespace {

class OverwriteDialog : public test::GuiTest {};

// Presses the button with `text` once the dialog runs.
OverwriteAnswer AskAndPress(const QString& text)
{
    COverwriteDialog dialog(QStringLiteral("clip \"one\" \xC3\xA4.mp4"));
    QTimer::singleShot(0, &dialog, [&dialog, text] {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == text)
                button->click();
        }
    });
    return dialog.Ask();
}

TEST_F(OverwriteDialog, EachButtonGivesItsAnswer)
{
    const std::pair<const char*, OverwriteAnswer> cases[] = {
        {"Yes", OverwriteAnswer::Yes},       {"Yes to All", OverwriteAnswer::YesToAll},
        {"No", OverwriteAnswer::No},         {"No to All", OverwriteAnswer::NoToAll},
        {"Cancel", OverwriteAnswer::Cancel},
    };
    for (const auto& [text, answer] : cases)
        EXPECT_EQ(AskAndPress(QString::fromLatin1(text)), answer) << text;
}

TEST_F(OverwriteDialog, ClosingIsCancel)
{
    COverwriteDialog dialog(QStringLiteral("a.mp4"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    EXPECT_EQ(dialog.Ask(), OverwriteAnswer::Cancel);
}

TEST_F(OverwriteDialog, TextsButtonsAndDefault)
{
    COverwriteDialog dialog(QStringLiteral("a b.mp4"));
    EXPECT_EQ(dialog.windowTitle(), "Confirm File Overwrite");
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{"The output folder already contains a file named:", "'a b.mp4'",
                                  "Would you like to overwrite the existing file?"}));
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        buttons << button->text();
        EXPECT_EQ(button->isDefault(), button->text() == "Yes");
    }
    EXPECT_EQ(buttons, (QStringList{"Yes", "Yes to All", "No", "No to All", "Cancel"}));
}

}  // namespace
}  // namespace pellumar
