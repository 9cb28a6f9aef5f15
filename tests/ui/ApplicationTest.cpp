#include "ui/Application.h"
#include "window/HandleExceptions.h"
#include "window/WindowTexts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "platform/Exception.h"

TEST(ExceptionDisplay, BoxTextAppendsAPeriodAfterCharactersAboveIt) {
    const struct {
        std::string message;
        QString text;
    } cases[] = {
        {"", ""},
        {"Socket - Graceful close!", "Socket - Graceful close!"},  // '!' is below '.'
        {"ends with a period.", "ends with a period."},
        {"ends in a dash -", "ends in a dash -"},
        {"ends in a slash /", "ends in a slash /."},
        {"ECR Server error code: 22\r\nCommand to ECR is not executed",
         "ECR Server error code: 22\nCommand to ECR is not executed."},
        {"trailing line break\r\n", "trailing line break\n"},
        {"\xd7\xc5\xca", QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a.")},  // CP1251 shown decoded
    };
    for (const auto& c : cases) EXPECT_EQ(ExceptionBoxText(c.message), c.text) << c.message;
}

TEST(ExceptionDisplay, TitleIsTheFileNameUpToItsFirstDot) {
    const std::pair<QString, QString> cases[] = {
        {"readekl", "readekl"},
        {"READEKL.EXE", "Readekl"},
        {"ReadEKL.exe", "Readekl"},
        {"my.app.bin", "my"},
    };
    for (const auto& [name, title] : cases) EXPECT_EQ(DefaultTitle(name), title);
    EXPECT_EQ(ApplicationTitle(), "ui_dialog_tests");
}

TEST(ExceptionDisplay, ShowsMarkupInAMessageAsItIs) {
    const std::string message = "Server said <b>x</b> <img src=\"file:///etc/hostname\">";
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    auto watch = WhenModal<QMessageBox>([&](QMessageBox& box) {
        format = box.textFormat();
        // The label that the box shows the text in.
        if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            shown = label->text();
        }
        box.button(QMessageBox::Ok)->click();
    });
    HandleExceptions([&] { throw Exception(message); }, ShowException);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, QString::fromStdString(message + "."));
}

TEST(ExceptionDisplay, ShowsACriticalBoxWithOk) {
    QString text, title;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons{};
    auto watch = WhenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        icon = box.icon();
        buttons = box.standardButtons();
        box.button(QMessageBox::Ok)->click();
    });
    HandleExceptions([] { throw Exception("Connect error 111\r\nConnection refused"); }, ShowException);
    EXPECT_EQ(text, "Connect error 111\nConnection refused.");
    EXPECT_EQ(title, ApplicationTitle());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST(ProgramIcon, IsTheShippedDrawingOnEveryWindow) {
    const QImage icon = QApplication::windowIcon().pixmap(48).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon, ProgramIcon().pixmap(48).toImage());
    // Drawn, not an empty picture: most of it is opaque.
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) > 0;
    EXPECT_GT(opaque, icon.width() * icon.height() / 2);
}
