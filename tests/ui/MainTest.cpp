#include "ui/Main.h"

#include <sys/stat.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "FakeEcrServer.h"
#include "GeneratedLocale.h"
#include "ModalDriver.h"
#include "SimProcess.h"
#include "ui/Application.h"
#include "ui/EcrComm.h"
#include "ui/QtText.h"
#include "window/DisplayText.h"

namespace {

constexpr std::uint16_t WindowPort = 4999;
const QString Dash = QString::fromUtf8(" \xe2\x80\x94 ");

// The main window as the start-up makes it, shown.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test's window at the stored size, wherever an earlier one was closed.
        QSettings(SettingsOrganization, SettingsApplication).remove(GeometryKey);
        form = std::make_unique<TfmMain>();
        TApplication::SetMainForm(form.get());
        form->show();
    }
    void TearDown() override {
        TApplication::SetMainForm(nullptr);
    }

    // The status's whole text: the tooltip holds it where the label cuts it,
    // as it does when the panel's buttons leave it little room.
    QString Status() const {
        return form->lblStatus->toolTip().isEmpty() ? form->lblStatus->text() : form->lblStatus->toolTip();
    }

    // A server on the window's endpoint that gives every connection script.
    FakeEcrServer& Server() {
        server.emplace(WindowPort);
        return *server;
    }

    // Clicks button, answers the clear question with Yes when it comes, and
    // answers the failure box, if one comes; returns its text.
    QString ClickAndCollectError(QPushButton* button) {
        QString text;
        auto yes = WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); },
                                          std::chrono::seconds(2), IsClearQuestion);
        auto watch = WhenModal<QMessageBox>(
            [&](QMessageBox& box) {
                text = box.text();
                EXPECT_EQ(box.windowTitle(), ApplicationTitle());
                box.button(QMessageBox::Ok)->click();
            },
            std::chrono::seconds(2), [](QMessageBox& box) { return box.button(QMessageBox::Ok) != nullptr; });
        button->click();
        return text;
    }

    static bool IsClearQuestion(QMessageBox& box) { return box.button(QMessageBox::Yes) != nullptr; }

    // A read that gets one page of four lines and is cancelled while it waits
    // for the second.
    void ReadFourLinesAndCancel() {
        Server().Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
        server->Run();
        auto cancel = WhenModal<TfmEcrComm>([](TfmEcrComm& d) {
            ProcessUntil([&] { return d.eStat->text() == "Read EKL Line 2"; });
            d.btnCancel->click();
        });
        form->btnReadEKL->click();
    }

    std::unique_ptr<TfmMain> form;
    std::optional<FakeEcrServer> server;
};

}  // namespace

TEST_F(MainWindow, EachReadReplacesTheTextWithTheLines) {
    Server().Reply(0).Reply(0, "35;1;\xd7\xc5\xca \xb9 1;line 2;;x;").Reply(0, "35;2;00;");
    server->Run();
    form->Memo1->setPlainText("typed by the operator");
    for (int read = 0; read < 2; ++read) {
        form->btnReadEKL->click();
        EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 1\nline 2\n\nx\n"));
    }
}

TEST_F(MainWindow, ReadOfNoLinesEmptiesTheText) {
    Server().Reply(0).Reply(13);
    server->Run();
    form->Memo1->setPlainText("old");
    form->btnReadEKL->click();
    EXPECT_EQ(form->Memo1->toPlainText(), "");
}

TEST_F(MainWindow, FailedReadKeepsTheTextAndShowsTheError) {
    Server().Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(22);
    server->Run();
    form->Memo1->setPlainText("old");
    EXPECT_EQ(ClickAndCollectError(form->btnReadEKL),
              "ECR Server error code: 22\nCommand to ECR is not executed.");
    EXPECT_EQ(form->Memo1->toPlainText(), "old");
}

TEST_F(MainWindow, NoServerShowsTheConnectionErrorInEnglishInEveryLocale) {
    const GeneratedLocale russian("ru_RU", "UTF-8");
    for (const bool inRussian : {false, true}) {
        SCOPED_TRACE(inRussian ? russian.Name() : "C");
        std::optional<ScopedLocale> in;
        if (inRussian) in.emplace(russian);
        form->Memo1->setPlainText("old");
        EXPECT_EQ(ClickAndCollectError(form->btnReadEKL),
                  "Error in connection with ECR Server:\nSocket connect error: 111\nConnection refused (127.0.0.1:4999)");
        EXPECT_EQ(form->Memo1->toPlainText(), "old");
    }
}

TEST_F(MainWindow, CancelledReadShowsTheLinesReadSoFar) {
    Server().Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
    server->Run();
    auto watch = WhenModal<TfmEcrComm>([](TfmEcrComm& d) {
        ProcessUntil([&] { return d.eStat->text() == "Read EKL Line 2"; });
        d.btnCancel->click();
    });
    EXPECT_EQ(ClickAndCollectError(form->btnReadEKL), "");
    EXPECT_EQ(form->Memo1->toPlainText(), "a\nb\nc\nd\n");
}

TEST_F(MainWindow, StatusSaysHowTheReadEndedAndTheClearQuestionWarnsAfterAPart) {
    const QString& dash = Dash;
    EXPECT_EQ(Status(), "");
    // A cancelled read: the lines so far, "read cancelled", and a question that warns.
    ReadFourLinesAndCancel();
    EXPECT_EQ(Status(), "4 lines" + dash + "read cancelled");
    QString question;
    auto no = [&](QMessageBox& box) {
        question = box.text();
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        box.button(QMessageBox::No)->click();
    };
    // Clicks "Clear EKL" and answers No; question holds what was asked.
    auto askClearAndAnswerNo = [&] {
        auto answer = WhenModal<QMessageBox>(no);
        form->btnClearEKL->click();
    };
    askClearAndAnswerNo();
    EXPECT_EQ(question, "The text area does not hold the whole EKL. Clear the EKL of ECR 1?");

    // A failed read: the text stays, and so does the warning.
    server.reset();
    Server().Reply(0).Reply(22);
    server->Run();
    ClickAndCollectError(form->btnReadEKL);
    EXPECT_EQ(Status(), "Read failed" + dash + "text area unchanged");
    EXPECT_EQ(form->Memo1->toPlainText(), "a\nb\nc\nd\n");
    askClearAndAnswerNo();
    EXPECT_EQ(question, "The text area does not hold the whole EKL. Clear the EKL of ECR 1?");

    // A whole read: the count, and the plain question; then a clear.
    server.reset();
    Server().Reply(0).Reply(0, "35;1;x;y;z;00;");
    server->Run();
    form->btnReadEKL->click();
    EXPECT_EQ(Status(), "3 lines read");
    askClearAndAnswerNo();
    EXPECT_EQ(question, "Clear the EKL of ECR 1?");
    server.reset();
    Server().Reply(0).Reply(0);
    server->Run();
    EXPECT_EQ(ClickAndCollectError(form->btnClearEKL), "");
    EXPECT_EQ(Status(), "EKL cleared");
    // Between the buttons of either edge, clear of each.
    for (const auto& [button, place] : form->PanelButtons()) {
        if (place.Anchor == TPanelButton::akLeft)
            EXPECT_GT(form->lblStatus->geometry().left(), button->geometry().right()) << button->text().toStdString();
        else
            EXPECT_LT(form->lblStatus->geometry().right(), button->geometry().left()) << button->text().toStdString();
    }
}

TEST_F(MainWindow, EcrNNamesItsRegisterAndReadsAndClearsOnlyIt) {
    QTemporaryDir folder;
    const std::string journal = folder.filePath("ecr3.txt").toStdString();
    std::ofstream(journal) << "third\n";
    // Each reply waits, so the progress dialog stays long enough to be seen.
    SimProcess sim({"--port", "4999", "--delay", "100", "--ecrs", "3", "--journal", "3:" + journal});
    form = std::make_unique<TfmMain>(3);
    TApplication::SetMainForm(form.get());
    form->show();
    QString caption, question;
    {
        auto seen = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) { caption = d.windowTitle(); },
                                          std::chrono::seconds(2), [](TfmEcrComm&) { return true; });
        form->btnReadEKL->click();
    }
    EXPECT_EQ(caption, "Read EKL from ECR 3");
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Read EKL \xe2\x80\x94 ECR 3"));
    EXPECT_EQ(form->Memo1->toPlainText(), "third\n");
    {
        auto yes = WhenModal<QMessageBox>([&](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        auto seen = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) { caption = d.windowTitle(); },
                                          std::chrono::seconds(2), [](TfmEcrComm&) { return true; });
        form->btnClearEKL->click();
    }
    EXPECT_EQ(question, "Clear the EKL of ECR 3?");
    EXPECT_EQ(caption, "Clear EKL - ECR 3");
    form->btnReadEKL->click();
    EXPECT_EQ(form->Memo1->toPlainText(), "");
    // ECR 1 kept its journal.
    form = std::make_unique<TfmMain>();
    TApplication::SetMainForm(form.get());
    form->show();
    form->btnReadEKL->click();
    EXPECT_FALSE(form->Memo1->toPlainText().isEmpty());
}

TEST_F(MainWindow, ALongTextGetsAVerticalScrollBarAShortOneNone) {
    form->Memo1->setPlainText("short");
    QApplication::processEvents();
    EXPECT_FALSE(form->Memo1->verticalScrollBar()->isVisible());
    SimProcess sim({"--port", "4999", "--generate", "2000"});
    form->btnReadEKL->click();
    QApplication::processEvents();
    EXPECT_TRUE(form->Memo1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(form->Memo1->horizontalScrollBar()->isVisible());  // the lines still wrap
    EXPECT_EQ(Status(), "2,000 lines read");
}

namespace {

std::string FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry of menu whose text, without its access key's '&', is text (UTF-8), or null.
QAction* MenuAction(QMenu& menu, const char* text) {
    for (QAction* action : menu.actions())
        if (QString(action->text()).remove(u'&') == QString::fromUtf8(text)) return action;
    return nullptr;
}

// Ctrl+S as the operator types it into the active main window.
void PressCtrlS(QWidget& form) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_S, Qt::ControlModifier);
}

// Answers the save dialog with file and filter, or cancels it when file is empty.
ModalWatch AnswerSaveDialog(const QString& file, const char* filter = SaveFilterUtf8, bool* shown = nullptr,
                            const char* title = "Save EKL as") {
    return WhenModal<QFileDialog>([=](QFileDialog& d) {
        if (shown) *shown = true;
        EXPECT_EQ(d.windowTitle(), title);
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.labelText(QFileDialog::Accept), title == QString("Archive EKL") ? "Archive" : "&Save");
        if (file.isEmpty()) return d.reject();
        d.selectNameFilter(filter);
        d.selectFile(file);
        static_cast<QDialog&>(d).accept();  // as the Save button does
    });
}

}  // namespace

TEST_F(MainWindow, SaveWritesTheReadLinesAsEklReadDoesInEitherCodePage) {
    // Two Cyrillic lines, an empty one and a line with a CR inside.
    Server().Reply(0).Reply(0, "35;1;\xd7\xc5\xca \xb9 1;;a\rb;\xc8\xf2\xee\xe3\xee;").Reply(0, "35;2;00;");
    server->Run();
    form->btnReadEKL->click();
    EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 1\n\na\xe2\x86\x90"
                                                            "b\n\xd0\x98\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n"));
    form->Memo1->appendPlainText("typed by the operator");  // not the journal: never saved
    QTemporaryDir folder;
    const QString utf8 = folder.filePath("utf8.txt"), cp1251 = folder.filePath("cp1251.txt");
    {
        auto answer = AnswerSaveDialog(utf8);
        PressCtrlS(*form);
    }
    EXPECT_EQ(FileBytes(utf8), "\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 1\n\na\rb\n\xd0\x98\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n");
    // From the text area's context menu, in the register's own code page.
    {
        const std::unique_ptr<QMenu> menu = form->MemoMenu();
        QAction* save = MenuAction(*menu, "Save EKL as\u2026");
        ASSERT_NE(save, nullptr);
        auto answer = AnswerSaveDialog(cp1251, SaveFilterCp1251);
        save->trigger();
    }
    EXPECT_EQ(FileBytes(cp1251), "\xd7\xc5\xca \xb9 1\r\n\r\na\rb\r\n\xc8\xf2\xee\xe3\xee\r\n");
    // Cancel in the dialog writes nothing; a folder that is not there fails
    // with a box and leaves no file.
    {
        bool shown = false;
        auto answer = AnswerSaveDialog("", SaveFilterUtf8, &shown);
        PressCtrlS(*form);
        EXPECT_TRUE(shown);
    }
    QString error;
    {
        auto answer = AnswerSaveDialog(folder.filePath("missing/ekl.txt"));
        auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
            error = b.text();
            b.button(QMessageBox::Ok)->click();
        });
        PressCtrlS(*form);
    }
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(MainWindow, ANarrowWindowCutsTheStatusAtItsEndAndItsTooltipHoldsItWhole) {
    ReadFourLinesAndCancel();
    const QString whole = "4 lines" + Dash + "read cancelled";
    EXPECT_EQ(form->lblStatus->text(), whole);
    EXPECT_EQ(form->lblStatus->toolTip(), "");
    form->resize(form->minimumSize().width() + 40, form->height());
    const QString shown = form->lblStatus->text();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(form->lblStatus->toolTip(), whole);
    form->resize(600, 400);
    EXPECT_EQ(form->lblStatus->text(), whole);
}

TEST_F(MainWindow, FileDialogsStartInTheDocumentsThenInTheLastFolderUsed) {
    QSettings(SettingsOrganization, SettingsApplication).remove(LastFolderKey);
    Server().Reply(0).Reply(0, "35;1;a;00;");
    server->Run();
    form->btnReadEKL->click();
    QTemporaryDir folder;
    QString started, suggested;
    auto save = [&](const QString& file) {
        auto answer = WhenModal<QFileDialog>([&](QFileDialog& d) {
            started = d.directory().absolutePath();
            suggested = d.selectedFiles().value(0);
            d.selectFile(file);
            static_cast<QDialog&>(d).accept();
        });
        form->SaveEKLAsClick();
    };
    save(folder.filePath("first.txt"));
    EXPECT_EQ(started, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    EXPECT_NE(started, QDir::currentPath());
    // The name ekl --output-dir would give: the register and the moment.
    EXPECT_TRUE(QRegularExpression("^ekl-ecr1-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.txt$")
                    .match(QFileInfo(suggested).fileName())
                    .hasMatch())
        << suggested.toStdString();
    save(folder.filePath("second.txt"));
    EXPECT_EQ(started, QDir(folder.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(folder.filePath("second.txt")));
}

TEST_F(MainWindow, SaveAfterACancelledReadAsksFirstAndNoWritesNothing) {
    QTemporaryDir folder;
    const QString file = folder.filePath("part.txt");
    {
        bool shown = false;
        auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
            shown = true;
            EXPECT_EQ(b.text(), "Nothing read yet: Save writes the lines of the last read.");
            b.button(QMessageBox::Ok)->click();
        });
        PressCtrlS(*form);
        EXPECT_TRUE(shown);
    }
    ReadFourLinesAndCancel();
    for (const bool yes : {false, true}) {
        QString question;
        bool dialog = false;
        auto answer = WhenModal<QMessageBox>([&](QMessageBox& b) {
            question = b.text();
            EXPECT_EQ(b.defaultButton(), b.button(QMessageBox::No));
            b.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        auto save = AnswerSaveDialog(file, SaveFilterUtf8, &dialog);
        PressCtrlS(*form);
        EXPECT_EQ(question, "The last read was cancelled: the file will hold only the 4 lines read. Save them?");
        EXPECT_EQ(dialog, yes);
        EXPECT_EQ(QFile::exists(file), yes);
    }
    EXPECT_EQ(FileBytes(file), "a\nb\nc\nd\n");
}

TEST_F(MainWindow, FindSelectsTheLastOfFourHundredThousandLinesInEitherCaseAndF3GoesOn) {
    TStringList lines;
    for (int i = 1; i <= 400000; ++i) lines.Add("\xd7\xe5\xea \xb9 " + std::to_string(i) + " \xe8\xf2\xee\xe3\xee");  // Чек № i итого
    form->FillMemo(lines);
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), key, modifiers);
    };
    const QString last = QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 400000 ");  // ЧЕК № 400000
    QString asked;
    const auto started = std::chrono::steady_clock::now();
    {
        auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
            asked = d.labelText();
            d.setTextValue(last);
            d.accept();
        });
        press(Qt::Key_F, Qt::ControlModifier);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("find_seconds", std::to_string(seconds));
    std::printf("Find of the last of 400,000 lines, dialog included: %.3f s\n", seconds);
    EXPECT_EQ(asked, "Find what:");
    const QString text = form->Memo1->toPlainText();
    QTextCursor cursor = form->Memo1->textCursor();
    EXPECT_EQ(cursor.selectedText(), QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 400000 "));
    EXPECT_EQ(cursor.selectionStart(), text.lastIndexOf(QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 400000 ")));
    // Scrolled into view.
    EXPECT_TRUE(form->Memo1->viewport()->rect().contains(form->Memo1->cursorRect()));
    // F3: no later place, so it goes round to the first, and the strip says so.
    press(Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), text.indexOf(QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 400000 ")));
    EXPECT_EQ(Status(), "Find: passed the end, went on from the top");
    // Shift+F3 from there goes round the other way, back to the last line.
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), cursor.selectionStart());
    EXPECT_EQ(Status(), "Find: passed the top, went on from the end");
    // A text that is nowhere: a box, the selection stays.
    QString notFound;
    {
        auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
            d.setTextValue("nowhere");
            d.accept();
        });
        auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
            notFound = b.text();
            b.button(QMessageBox::Ok)->click();
        });
        press(Qt::Key_F, Qt::ControlModifier);
    }
    EXPECT_EQ(notFound, "Cannot find \"nowhere\".");
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), cursor.selectionStart());
    // Ctrl+F offers the last text; a new one is found from the selection on,
    // and Shift+F3 from the end finds its one place backwards.
    form->Memo1->moveCursor(QTextCursor::Start);
    const QString some = QString::fromUtf8("\xe2\x84\x96 4000 ");  // № 4000, not № 40000
    {
        auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
            EXPECT_EQ(d.textValue(), "nowhere");
            d.setTextValue(some);
            d.accept();
        });
        press(Qt::Key_F, Qt::ControlModifier);
    }
    const int place = static_cast<int>(text.indexOf(some));
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), place);
    form->Memo1->moveCursor(QTextCursor::End);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), place);
    EXPECT_EQ(form->Memo1->textCursor().selectedText(), some);
    EXPECT_TRUE(form->Memo1->viewport()->rect().contains(form->Memo1->cursorRect()));
}

TEST_F(MainWindow, ALongReadFillsPieceByPieceWhileTheStatusSaysSoAndFindSearchesTheLinesRead) {
    SimProcess sim({"--port", "4999", "--generate", "200000"});
    form->btnReadEKL->click();
    // More lines than one slice: the rest comes from the event loop.
    ASSERT_TRUE(form->Filling());
    EXPECT_TRUE(form->lblStatus->text().startsWith(QString::fromUtf8("Showing 200,000 lines\u2026 ")))
        << form->lblStatus->text().toStdString();
    // The last receipt, asked for before it is in the text area: selected once it is.
    const TStringList& lines = form->State().ShownLines();
    QString last;
    for (std::size_t i = lines.Count(); i-- > 0 && last.isEmpty();)
        if (const QString line = DisplayText(lines[i]); line.contains(QString::fromUtf8("\xe2\x84\x96 ")))
            last = line.mid(line.indexOf(QString::fromUtf8("\xe2\x84\x96 ")));
    {
        auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
            d.setTextValue(last.toLower());
            d.accept();
        });
        form->FindClick();
    }
    ASSERT_TRUE(ProcessUntil([&] { return !form->Filling(); }));
    const QString text = form->Memo1->toPlainText();
    EXPECT_EQ(text, MemoText(lines));
    EXPECT_EQ(form->lblStatus->text(), "200,000 lines read");
    EXPECT_EQ(form->Memo1->textCursor().selectedText(), last);
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), text.lastIndexOf(last));
    EXPECT_TRUE(form->Memo1->viewport()->rect().contains(form->Memo1->cursorRect()));
    // Its one place: F3 goes round to it again.
    form->FindNext(true);
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), text.lastIndexOf(last));
    EXPECT_EQ(form->lblStatus->text(), "Find: passed the end, went on from the top");
    // Once the operator has typed into the text area, Find searches what it holds.
    form->Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form->Memo1, "typed ");
    form->Memo1->moveCursor(QTextCursor::End);
    {
        auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
            d.setTextValue("TYPED");
            d.accept();
        });
        form->FindClick();
    }
    EXPECT_EQ(form->Memo1->textCursor().selectionStart(), 0);
    EXPECT_EQ(form->lblStatus->text(), "Find: passed the end, went on from the top");
}

TEST_F(MainWindow, ATripleClickSelectsOneLineAndCopiesItAndAFailedArchiveShowsTheLinesAgain) {
    Server().Reply(0).Reply(0, "35;1;first line;second line;third line;fourth line;").Reply(0, "35;2;00;");
    server->Run();
    form->btnReadEKL->click();
    const QString read = form->Memo1->toPlainText();
    ASSERT_EQ(read, "first line\nsecond line\nthird line\nfourth line\n");
    // A real triple click (a double click, then a click at once) in a line:
    // at the block's start, inside, and at the line's end.
    QWidget* viewport = form->Memo1->viewport();
    // However long a busy machine takes between the two, they make one triple click.
    QStyleHints& hints = *QGuiApplication::styleHints();
    const int interval = hints.mouseDoubleClickInterval();
    hints.setMouseDoubleClickInterval(600000);
    const std::pair<int, QString> clicks[] = {{0, "first line\n"},
                                              {static_cast<int>(read.indexOf("fourth line")) + 11, "fourth line\n"},
                                              {static_cast<int>(read.indexOf("third")) + 2, "third line\n"}};
    for (const auto& [position, selected] : clicks) {
        QTextCursor place(form->Memo1->document());
        place.setPosition(position);
        const QPoint at = form->Memo1->cursorRect(place).center();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        EXPECT_EQ(form->Memo1->textCursor().selection().toPlainText(), selected);
    }
    hints.setMouseDoubleClickInterval(interval);
    // Copied as that one line.
    QApplication::clipboard()->clear();
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "third line\n");
    // The archive empties the text area while it runs; it fails: the same lines again.
    server.reset();
    Server().Reply(0).Reply(22);
    server->Run();
    QTemporaryDir folder;
    QString shownWhileRunning = "unseen";
    {
        auto dialog = AnswerSaveDialog(folder.filePath("a.txt"), SaveFilterUtf8, nullptr, "Archive EKL");
        auto yes = WhenModal<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); },
                                          std::chrono::seconds(20), IsClearQuestion);
        auto box = WhenModal<QMessageBox>(
            [&](QMessageBox& b) {
                shownWhileRunning = form->Memo1->toPlainText();
                b.button(QMessageBox::Ok)->click();
            },
            std::chrono::seconds(20), [](QMessageBox& b) { return b.button(QMessageBox::Ok) != nullptr; });
        form->ArchiveEKLClick();
    }
    EXPECT_EQ(shownWhileRunning, read);  // back before the box
    EXPECT_EQ(form->Memo1->toPlainText(), read);
    EXPECT_EQ(form->Memo1->placeholderText(), "");
}

TEST_F(MainWindow, ACrOrLfInsideALineShowsAsAMarkThatTheTextAreasFontHas) {
    const QFont font = form->Memo1->font();
    const QRawFont raw = QRawFont::fromFont(font);
    SCOPED_TRACE(raw.familyName().toStdString());
    for (const char16_t mark : {CrMark, LfMark}) {
        EXPECT_TRUE(raw.supportsCharacter(QChar(mark)));
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(mark));
    }
}

TEST_F(MainWindow, ArchiveOfAGrowingJournalLosesNothingAndSaysSo) {
    // A sale comes after each reply to data request 3: the archive reads on
    // until the end stays put, and only then clears.
    SimProcess sim({"--port", "4999", "--generate", "100", "--grow", "3:4"});
    QTemporaryDir folder;
    const QString file = folder.filePath("archive.txt");
    QString question, report;
    {
        auto dialog = AnswerSaveDialog(file, SaveFilterUtf8, nullptr, "Archive EKL");
        auto yes = WhenModal<QMessageBox>(
            [&](QMessageBox& b) {
                question = b.text();
                EXPECT_EQ(b.defaultButton(), b.button(QMessageBox::No));
                b.button(QMessageBox::Yes)->click();
            },
            std::chrono::seconds(20), IsClearQuestion);
        auto box = WhenModal<QMessageBox>(
            [&](QMessageBox& b) {
                report = b.text();
                b.button(QMessageBox::Ok)->click();
            },
            std::chrono::seconds(20), [](QMessageBox& b) { return b.button(QMessageBox::Ok) != nullptr; });
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), Qt::Key_S,
                        Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(question, "Export the EKL of ECR 1 into " + file + " and clear it?");
    EXPECT_EQ(report, "The EKL of ECR 1 is exported into " + file + " and cleared.");
    // The file holds what the text area shows, the sales added during the read among them.
    const std::string bytes = FileBytes(file);
    EXPECT_EQ(QString::fromStdString(bytes), form->Memo1->toPlainText());
    EXPECT_NE(bytes.find("Added sale 4\n"), std::string::npos);
    EXPECT_EQ(Status(), QString::number(form->Memo1->toPlainText().count(QChar(u'\n'))) + " lines exported" + Dash +
                                           "EKL cleared");
    form->btnReadEKL->click();
    EXPECT_EQ(form->Memo1->toPlainText(), "");  // cleared: nothing left to read
}

TEST_F(MainWindow, ArchiveRefusesAFileWithAnEarlierExportBeforeItAsksAnything) {
    Server().Reply(0);
    server->Run();
    QTemporaryDir folder;
    const QString file = folder.filePath("yesterday.txt");
    std::ofstream(file.toStdString()) << "yesterday\n";
    // Whatever box comes: its text, then OK (or No, for a question).
    QStringList boxes;
    auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
        boxes << b.text();
        (b.button(QMessageBox::Ok) ? b.button(QMessageBox::Ok) : b.button(QMessageBox::No))->click();
    });
    auto dialog = AnswerSaveDialog(file, SaveFilterUtf8, nullptr, "Archive EKL");
    const std::unique_ptr<QMenu> menu = form->MemoMenu();
    QAction* archive = MenuAction(*menu, "Archive EKL\u2026");
    ASSERT_NE(archive, nullptr);
    archive->trigger();
    EXPECT_EQ(boxes, QStringList{"Nothing was cleared: refusing to archive into " + file +
                                 ": it holds an earlier export; choose another name or move the old file away"});
    EXPECT_EQ(Status(), "Archive failed" + Dash + "nothing cleared");
    EXPECT_EQ(FileBytes(file), "yesterday\n");
    EXPECT_EQ(server->Connections(), 0);
}

TEST_F(MainWindow, ArchiveAsksWithTheFileNameInItsOwnCharactersInEveryLocale) {
    const GeneratedLocale russian("ru_RU", "UTF-8");
    QTemporaryDir folder;
    const QString file = folder.filePath(QString::fromUtf8("\xd0\xb6\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb.txt"));  // журнал.txt
    for (const bool inRussian : {false, true}) {
        SCOPED_TRACE(inRussian ? russian.Name() : "C");
        std::optional<ScopedLocale> in;
        if (inRussian) in.emplace(russian);
        QString question;
        auto no = WhenModal<QMessageBox>([&](QMessageBox& b) {
            question = b.text();
            b.button(QMessageBox::No)->click();
        });
        auto dialog = AnswerSaveDialog(file, SaveFilterUtf8, nullptr, "Archive EKL");
        form->ArchiveEKLClick();
        EXPECT_EQ(question, "Export the EKL of ECR 1 into " + file + " and clear it?");
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(MainWindow, EveryJobEndsWithAStatusOfItsOwnAndAnUnsureClearSaysSo) {
    // A clear, then an archive that fails: the strip no longer says "EKL cleared".
    Server().Reply(0).Reply(0);
    server->Run();
    EXPECT_EQ(ClickAndCollectError(form->btnClearEKL), "");
    EXPECT_EQ(Status(), "EKL cleared");
    server.reset();
    Server().Reply(0).Reply(22);
    server->Run();
    QTemporaryDir folder;
    QString report;
    {
        auto dialog = AnswerSaveDialog(folder.filePath("a.txt"), SaveFilterUtf8, nullptr, "Archive EKL");
        auto yes = WhenModal<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); },
                                          std::chrono::seconds(20), IsClearQuestion);
        auto box = WhenModal<QMessageBox>(
            [&](QMessageBox& b) {
                report = b.text();
                b.button(QMessageBox::Ok)->click();
            },
            std::chrono::seconds(20), [](QMessageBox& b) { return b.button(QMessageBox::Ok) != nullptr; });
        form->ArchiveEKLClick();
    }
    EXPECT_EQ(report, "Nothing was cleared: ECR Server error code: 22 Command to ECR is not executed");
    EXPECT_EQ(Status(), "Archive failed" + Dash + "nothing cleared");
    // A failed clear after a read.
    server.reset();
    Server().Reply(0).Reply(0, "35;1;x;00;");
    server->Run();
    form->btnReadEKL->click();
    EXPECT_EQ(Status(), "1 line read");
    server.reset();
    Server().Reply(0).Reply(22);
    server->Run();
    EXPECT_EQ(ClickAndCollectError(form->btnClearEKL), "ECR Server error code: 22\nCommand to ECR is not executed.");
    EXPECT_EQ(Status(), "Clear failed" + Dash + "EKL not cleared");
    // A clear cancelled once its request went out: a box and the strip say so.
    server.reset();
    Server().Reply(0).Expect().Stall();
    server->Run();
    QString warning;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
        auto yes = WhenModal<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); },
                                          std::chrono::seconds(20), IsClearQuestion);
        auto cancel = WhenModal<TfmEcrComm>([](TfmEcrComm& d) {
            ProcessUntil([&] { return d.eStat->text() == "Clear EKL"; });
            d.btnCancel->click();
        });
        auto box = WhenModal<QMessageBox>(
            [&](QMessageBox& b) {
                warning = b.text();
                icon = b.icon();
                b.button(QMessageBox::Ok)->click();
            },
            std::chrono::seconds(20), [](QMessageBox& b) { return b.button(QMessageBox::Ok) != nullptr; });
        form->btnClearEKL->click();
    }
    EXPECT_EQ(warning, "The clear was cancelled after its request went out: the EKL of ECR 1 may or may not have been "
                       "cleared. Read EKL shows what it still holds.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    // Longer than the strip at this width: cut, and whole in the tooltip.
    EXPECT_EQ(form->lblStatus->toolTip(), "Clear cancelled" + Dash + "the EKL may or may not have been cleared");
}

TEST_F(MainWindow, ClearLeavesTheTextAloneWhetherItSucceedsOrFails) {
    const std::pair<int, QString> cases[] = {
        {0, ""},
        {22, "ECR Server error code: 22\nCommand to ECR is not executed."},
    };
    for (const auto& [code, error] : cases) {
        server.reset();
        Server().Reply(0).Reply(static_cast<std::uint8_t>(code));
        server->Run();
        form->Memo1->setPlainText("kept");
        EXPECT_EQ(ClickAndCollectError(form->btnClearEKL), error);
        EXPECT_EQ(form->Memo1->toPlainText(), "kept");
        ASSERT_TRUE(server->WaitIdle());
        EXPECT_EQ(server->Received(), std::string("\x05\x05\x01\x00\x01\x00\x05\x05\x0b\x00\x01\x00", 12));
    }
}

TEST_F(MainWindow, ButtonsWorkAgainAndAgainInAnyOrder) {
    // One answer serves both jobs: a marker for the read, success for the clear.
    Server().Reply(0).Reply(0, "35;1;z;00;");
    server->Run();
    for (QPushButton* b : {form->btnReadEKL, form->btnClearEKL, form->btnClearEKL, form->btnReadEKL, form->btnReadEKL})
        EXPECT_EQ(ClickAndCollectError(b), "");
    EXPECT_EQ(server->Connections(), 5);
    EXPECT_EQ(form->Memo1->toPlainText(), "z\n");
}

TEST_F(MainWindow, LayoutFollowsTheFormDescription) {
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Read EKL \xe2\x80\x94 ECR 1"));  // the register: two windows apart
    // The stored client area below the menu bar.
    const int menu = form->MenuBar1->height();
    EXPECT_GT(menu, 0);
    EXPECT_EQ(form->size(), QSize(415, menu + 341));
    EXPECT_EQ(form->MenuBar1->geometry(), QRect(0, 0, 415, menu));
    EXPECT_EQ(form->btnReadEKL->text(), "Read EKL");
    EXPECT_EQ(form->btnClearEKL->text(), "Clear EKL");
    const QFontInfo memoFont(form->Memo1->font());
    EXPECT_TRUE(memoFont.fixedPitch());
    EXPECT_EQ(memoFont.pixelSize(), 13);
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);  // a long journal must be moved through
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(form->Memo1->isReadOnly());

    // Resizing keeps "Read EKL" at the right edge and "Clear EKL" at the left.
    form->resize(600, 400);
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 364, 600, 36));
    EXPECT_EQ(form->Memo1->geometry(), QRect(0, menu, 600, 364 - menu));
    EXPECT_EQ(form->MenuBar1->geometry(), QRect(0, 0, 600, menu));
    EXPECT_EQ(form->btnReadEKL->geometry(), QRect(518, 6, 75, 25));
    EXPECT_EQ(form->btnClearEKL->geometry(), QRect(6, 6, 75, 25));
}

TEST_F(MainWindow, TabRunsThePanelsButtonsThenTheMemoAndTheMemoPassesTabOn) {
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Every button of the panel is one of PanelButtons(), which lays them out
    // and makes the minimum size; Tab takes them in its order, then the memo.
    std::vector<QWidget*> order;
    for (const auto& [button, place] : form->PanelButtons()) order.push_back(button);
    const QList<QPushButton*> panel = form->Panel1->findChildren<QPushButton*>();
    EXPECT_EQ(static_cast<qsizetype>(order.size()), panel.size());
    for (QPushButton* button : panel)
        EXPECT_NE(std::find(order.begin(), order.end(), button), order.end()) << button->text().toStdString();
    order.push_back(form->Memo1);
    order.push_back(order.front());
    order.front()->setFocus();
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
    EXPECT_EQ(form->Memo1->toPlainText(), "");  // no tab character typed
    // Return inserts a line break.
    form->Memo1->setFocus();
    QTest::keyClicks(form->Memo1, "a");
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QTest::keyClicks(form->Memo1, "b");
    EXPECT_EQ(form->Memo1->toPlainText(), "a\nb");
}

TEST_F(MainWindow, FastFillGivesTheSameTextAsAPlainOne) {
    TStringList lines;
    const std::string odd[] = {"\xd7\xc5\xca \xb9 1", "", std::string("nul\0byte", 8), "undefined \x98",
                               "cr\rinside", "lf\ninside", "  indented  "};
    for (std::size_t i = 0; i < 3 * LinesPerBlock + 5; ++i) lines.Add(odd[i % std::size(odd)] + std::to_string(i));
    QPlainTextEdit plain;
    plain.setPlainText(MemoText(lines));
    form->FillMemo(lines);
    EXPECT_EQ(form->Memo1->toPlainText(), plain.toPlainText());
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 10\n1\nnul")));

    TStringList none;
    form->FillMemo(none);
    EXPECT_EQ(form->Memo1->toPlainText(), "");
}

TEST_F(MainWindow, ReadsTheSimulatorsJournalAndKeepsTheTextWhenItFails) {
    {
        SimProcess sim({"--port", "4999"});
        form->btnReadEKL->click();
        // The sample journal, decoded from CP1251.
        EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QString::fromUtf8(
            "\xd0\x9c\xd0\x90\xd0\x93\xd0\x90\xd0\x97\xd0\x98\xd0\x9d \"\xd0\xa0\xd0\x9e\xd0\x9c\xd0\x90\xd0\xa8\xd0\x9a\xd0\x90\"\n")))
            << form->Memo1->toPlainText().left(80).toStdString();
    }
    const QString read = form->Memo1->toPlainText();
    SimProcess failing({"--port", "4999", "--fail", "2:22"});
    EXPECT_EQ(ClickAndCollectError(form->btnReadEKL), "ECR Server error code: 22\nCommand to ECR is not executed.");
    EXPECT_EQ(form->Memo1->toPlainText(), read);
}

TEST_F(MainWindow, ClearAsksFirstAndNoSendsNothing) {
    // How the operator can say no: the No button, Esc, or Enter on the default.
    enum class Answer { NoButton, EscKey, EnterKey };
    for (Answer answer : {Answer::NoButton, Answer::EscKey, Answer::EnterKey}) {
        SCOPED_TRACE(static_cast<int>(answer));
        server.reset();
        Server().Reply(0).Reply(0);
        server->Run();
        form->Memo1->setPlainText("kept");
        bool asked = false;
        auto watch = WhenModal<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_EQ(box.text(), "Clear the EKL of ECR 1?");
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.windowTitle(), ApplicationTitle());
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
            switch (answer) {
            case Answer::NoButton: box.button(QMessageBox::No)->click(); break;
            case Answer::EscKey: QTest::keyClick(&box, Qt::Key_Escape); break;
            // To the box itself: which child has the focus is up to the platform
            // (offscreen may have no focused window at all), the default is not.
            case Answer::EnterKey: QTest::keyClick(&box, Qt::Key_Return); break;
            }
        });
        form->btnClearEKL->click();
        EXPECT_TRUE(asked);
        // The handler has returned: a job would have connected by now.
        EXPECT_EQ(server->Connections(), 0);
        EXPECT_EQ(server->Received(), "");
        EXPECT_EQ(form->Memo1->toPlainText(), "kept");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MainWindow, EnterKeypadEnterAndSpacePressAFocusedButton) {
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        // Clear EKL: the question comes.
        bool asked = false;
        auto no = WhenModal<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            box.button(QMessageBox::No)->click();
        });
        form->btnClearEKL->setFocus();
        QTest::keyClick(form->btnClearEKL, key, modifiers);
        EXPECT_TRUE(asked);
        // Read EKL: the read runs.
        server.reset();
        Server().Reply(0).Reply(0, "35;1;read;00;");
        server->Run();
        form->Memo1->clear();
        form->btnReadEKL->setFocus();
        QTest::keyClick(form->btnReadEKL, key, modifiers);
        EXPECT_EQ(form->Memo1->toPlainText(), "read\n");
    }
}

TEST_F(MainWindow, HasTheProgramsIconAndAMinimumSizeWhereTheButtonsNeverOverlap) {
    EXPECT_EQ(form->windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());
    EXPECT_FALSE(form->windowIcon().isNull());
    form->resize(1, 1);
    EXPECT_EQ(form->size(), form->minimumSize());
    // Every button of the panel, however many it has.
    const QList<QPushButton*> buttons = form->Panel1->findChildren<QPushButton*>();
    ASSERT_GE(buttons.size(), 2);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QRect a = buttons[i]->geometry();
        EXPECT_TRUE(form->Panel1->rect().contains(a)) << buttons[i]->text().toStdString();
        for (qsizetype j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(a.intersects(buttons[j]->geometry()))
                << buttons[i]->text().toStdString() << " and " << buttons[j]->text().toStdString();
    }
    EXPECT_GE(form->Memo1->height(), form->Memo1->fontMetrics().lineSpacing());
}

namespace {

// The menu bar as the operator reads it: each menu's title and its entries'
// texts without the access keys' '&', each with its shortcut ("Ctrl+S").
struct TMenuEntry {
    QString Text, Keys;
    bool Enabled;
    bool operator==(const TMenuEntry&) const = default;
};
std::vector<std::pair<QString, std::vector<TMenuEntry>>> MenusOf(QMenuBar& bar) {
    std::vector<std::pair<QString, std::vector<TMenuEntry>>> menus;
    for (QAction* title : bar.actions()) {
        std::vector<TMenuEntry> entries;
        for (QAction* entry : title->menu()->actions())
            if (!entry->isSeparator())
                entries.push_back({QString(entry->text()).remove(u'&'),
                                   entry->shortcut().toString(QKeySequence::PortableText), entry->isEnabled()});
        menus.emplace_back(QString(title->text()).remove(u'&'), entries);
    }
    return menus;
}

// Every entry of the menu bar's menus.
QList<QAction*> MenuBarActions(QMenuBar& bar) {
    QList<QAction*> all;
    for (QAction* title : bar.actions())
        for (QAction* entry : title->menu()->actions())
            if (!entry->isSeparator()) all << entry;
    return all;
}

}  // namespace

TEST_F(MainWindow, MenuBarHoldsEveryCommandOnceWithItsShortcut) {
    const QString e = QString::fromUtf8("\xe2\x80\xa6");  // …
    const std::vector<std::pair<QString, std::vector<TMenuEntry>>> expected = {
        {"File",
         {{"Open export" + e, "Ctrl+O", true},
          {"Save EKL as" + e, "Ctrl+S", true},
          {"Archive EKL" + e, "Ctrl+Shift+S", true},
          {"Print" + e, "Ctrl+P", true},
          {"Quit", "Ctrl+Q", true}}},
        {"Edit",
         {{"Copy", "Ctrl+C", false},  // nothing selected
          {"Select All", "Ctrl+A", true},
          {"Find" + e, "Ctrl+F", true},
          {"Find Next", "F3", true},
          {"Find Previous", "Shift+F3", true}}},
        {"Help", {{"Keyboard shortcuts", "", true}, {"About readekl", "", true}}},
    };
    EXPECT_EQ(MenusOf(*form->MenuBar1), expected);
    // Above the text area, across the window.
    EXPECT_LE(form->MenuBar1->geometry().bottom(), form->Memo1->geometry().top());
    // Copy follows the selection.
    form->Memo1->setPlainText("some text");
    form->Memo1->selectAll();
    EXPECT_TRUE(form->Action(TWindowCommand::Copy)->isEnabled());
    // The text area's context menu: the edit's own entries, whose Copy and
    // Select All are the menu bar's, then Save, Archive and Find, each the
    // menu bar's own action.
    const std::unique_ptr<QMenu> context = form->MemoMenu();
    const QList<QAction*> bar = MenuBarActions(*form->MenuBar1);
    QStringList shared;
    for (QAction* entry : context->actions())
        if (bar.contains(entry)) shared << QString(entry->text()).remove(u'&');
    EXPECT_EQ(shared, (QStringList{"Copy", "Select All", "Save EKL as" + e, "Archive EKL" + e, "Find" + e}));
    const QList<QAction*> entries = context->actions();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](QAction* a) { return QString(a->text()).remove(u'&').startsWith("Copy"); }),
              1);
}

TEST_F(MainWindow, EachShortcutAndEachMenuEntryRunsItsCommandThroughTheMenusAction) {
    // What each command shows; checked once from its key, once from its entry.
    const QString version = "readekl " READEKL_VERSION;
    const struct {
        const char* entry;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* title;  // the dialog that comes, or a box's text starts with it
    } cases[] = {
        {"Save EKL as\u2026", Qt::Key_S, Qt::ControlModifier, "Nothing read yet"},
        {"Archive EKL\u2026", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Archive EKL"},
        {"Find\u2026", Qt::Key_F, Qt::ControlModifier, "Find"},
        {"Find Next", Qt::Key_F3, Qt::NoModifier, "Find"},  // no text yet: Find asks
        {"Find Previous", Qt::Key_F3, Qt::ShiftModifier, "Find"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        for (const bool fromKey : {true, false}) {
            SCOPED_TRACE(fromKey ? "key" : "menu entry");
            QAction* action = nullptr;
            for (QAction* a : MenuBarActions(*form->MenuBar1))
                if (QString(a->text()).remove(u'&') == QString::fromUtf8(c.entry)) action = a;
            ASSERT_NE(action, nullptr);
            int triggered = 0;
            const QMetaObject::Connection counted =
                QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
            QString shown;
            auto watch = WhenModal<QDialog>([&](QDialog& d) {
                auto* box = qobject_cast<QMessageBox*>(&d);
                shown = box ? box->text() : d.windowTitle();
                d.reject();
                if (box) box->button(QMessageBox::Ok)->click();
            });
            if (fromKey) {
                form->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
                form->btnReadEKL->setFocus();
                QTest::keyClick(form->btnReadEKL, c.key, c.modifiers);
            } else {
                action->trigger();  // what a click on the entry does
            }
            QObject::disconnect(counted);
            EXPECT_EQ(triggered, 1);
            EXPECT_TRUE(shown.startsWith(c.title)) << shown.toStdString();
        }
    }
    // Copy and Select All act on the text area, from a button too.
    form->Memo1->setPlainText("first\nsecond");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->btnReadEKL->setFocus();
    QTest::keyClick(form->btnReadEKL, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->Memo1->textCursor().selectedText(), QString("first") + QChar(QChar::ParagraphSeparator) + "second");
    QApplication::clipboard()->clear();
    QTest::keyClick(form->btnReadEKL, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nsecond");
    // Help: the shortcuts, and the version.
    for (const auto& [command, text] : {std::pair{TWindowCommand::KeyboardShortcuts, QString("  Ctrl+Shift+S  Archive EKL\u2026\n")},
                                        std::pair{TWindowCommand::About, version}}) {
        QString shown;
        auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
            shown = b.text();
            b.button(QMessageBox::Ok)->click();
        });
        form->Action(command)->trigger();
        EXPECT_TRUE(shown.contains(text)) << shown.toStdString();
    }
    // Quit (Ctrl+Q) closes the window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, OpensWhereItWasClosedLastAndNeverOffTheScreen) {
    const QRect screen = form->screen()->availableGeometry();
    form->setGeometry(screen.left() + 30, screen.top() + 40, 500, 420);
    const QRect closedAt = form->geometry();
    form->close();
    form = std::make_unique<TfmMain>();
    form->show();
    EXPECT_EQ(form->geometry(), closedAt);
    // Closed where no screen is now (a monitor since unplugged): back on this one.
    form->move(screen.right() + 2000, screen.bottom() + 2000);
    form->close();
    form = std::make_unique<TfmMain>();
    form->show();
    EXPECT_TRUE(screen.intersects(form->frameGeometry())) << form->x() << "," << form->y();
    EXPECT_EQ(form->size(), closedAt.size());
}

namespace {

// Answers the open dialog with file.
ModalWatch AnswerOpenDialog(const QString& file) {
    return WhenModal<QFileDialog>([=](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Open export");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        d.selectFile(file);
        static_cast<QDialog&>(d).accept();
    });
}

// Presses key with modifiers in the active main window, as the operator does.
void Press(QWidget& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, key, modifiers);
}

// A program of poppler-utils on a PDF: its standard output.
std::string Poppler(const char* program, const QString& pdf) {
    QProcess process;
    process.start(program, std::string_view(program) == "pdfinfo" ? QStringList{pdf} : QStringList{pdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000)) << program;
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

}  // namespace

TEST_F(MainWindow, OpenShowsAnExportReadOnlyInEitherCodePageAndClearStillActsOnTheRegister) {
    QTemporaryDir folder;
    // Чек № 1 / итого, as ekl read -o writes it and as --raw does.
    const QString utf8 = folder.filePath(QString::fromUtf8("\xd0\xb6\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb.txt"));
    const QString cp1251 = folder.filePath("raw.txt");
    std::ofstream(QFile::encodeName(utf8).toStdString(), std::ios::binary)
        << "\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 1\n\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n";
    std::ofstream(QFile::encodeName(cp1251).toStdString(), std::ios::binary) << "\xd7\xe5\xea \xb9 2\r\n\xe8\xf2\xee\xe3\xee\r\n";
    const struct {
        QString file, text;
    } cases[] = {
        {utf8, QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 1\n\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n")},
        {cp1251, QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 2\n\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        {
            auto answer = AnswerOpenDialog(c.file);
            Press(*form, Qt::Key_O, Qt::ControlModifier);
        }
        EXPECT_EQ(form->Memo1->toPlainText(), c.text);
        EXPECT_TRUE(form->Memo1->isReadOnly());
        EXPECT_EQ(form->windowTitle(), QFileInfo(c.file).fileName() + " (read-only)" + Dash + "Read EKL" + Dash + "ECR 1");
        EXPECT_EQ(QString::fromStdU16String(form->State().Status()), "2 lines opened from " + c.file);
        // Find works on it, either case, Cyrillic too.
        {
            auto answer = WhenModal<QInputDialog>([&](QInputDialog& d) {
                d.setTextValue(QString::fromUtf8("\xd0\x98\xd0\xa2\xd0\x9e\xd0\x93\xd0\x9e"));  // ИТОГО
                d.accept();
            });
            Press(*form, Qt::Key_F, Qt::ControlModifier);
        }
        EXPECT_EQ(form->Memo1->textCursor().selectedText(), QString::fromUtf8("\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe"));
    }
    // Clear clears the register, not the file, and says which it is first.
    Server().Reply(0).Reply(0);
    server->Run();
    QString question;
    {
        auto yes = WhenModal<QMessageBox>([&](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        form->btnClearEKL->click();
    }
    EXPECT_EQ(question, "The text area shows the file " + cp1251 + ", not the EKL of ECR 1. Clear the EKL of ECR 1?");
    ASSERT_TRUE(server->WaitIdle());
    EXPECT_EQ(server->Received(), std::string("\x05\x05\x01\x00\x01\x00\x05\x05\x0b\x00\x01\x00", 12));
    EXPECT_EQ(form->lblStatus->text(), "EKL cleared");
    EXPECT_EQ(form->Memo1->toPlainText(), cases[1].text);
    EXPECT_EQ(FileBytes(cp1251), "\xd7\xe5\xea \xb9 2\r\n\xe8\xf2\xee\xe3\xee\r\n");
    // Save writes the opened lines as ekl does.
    const QString saved = folder.filePath("saved.txt");
    {
        auto answer = AnswerSaveDialog(saved);
        Press(*form, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(FileBytes(saved), "\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 2\n\xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe\n");
    // What is no export, or is not there: a box, the text area as it was.
    const QString binary = folder.filePath("binary.bin");
    std::ofstream(QFile::encodeName(binary).toStdString(), std::ios::binary) << std::string("\x7f" "ELF\0\0", 6);
    const QString fifo = folder.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);  // would make a reader wait
    const std::pair<QString, QString> refused[] = {
        {binary, binary + " is not an EKL export: it holds a NUL byte, as binary files do."},
        {folder.filePath("missing.txt"), "cannot read " + folder.filePath("missing.txt") + ": No such file or directory."},
        {fifo, "cannot read " + fifo + ": not a regular file."},
    };
    for (const auto& [file, message] : refused) {
        QString error;
        {
            auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
                error = b.text();
                b.button(QMessageBox::Ok)->click();
            });
            form->OpenExport(QFile::encodeName(file).toStdString());
        }
        EXPECT_EQ(error, message);
        EXPECT_EQ(form->Memo1->toPlainText(), cases[1].text);
        EXPECT_EQ(QString::fromStdU16String(form->State().Status()), "Open failed" + Dash + "text area unchanged");
    }
    // A read shows the register again, editable.
    server.reset();
    Server().Reply(0).Reply(0, "35;1;a;00;");
    server->Run();
    form->btnReadEKL->click();
    EXPECT_EQ(form->Memo1->toPlainText(), "a\n");
    EXPECT_FALSE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->windowTitle(), "Read EKL" + Dash + "ECR 1");
}

TEST_F(MainWindow, PrintWritesMonospacedPagesWithTheirHeadersAndAPdfReadsThemBack) {
    {
        bool told = false;
        auto box = WhenModal<QMessageBox>([&](QMessageBox& b) {
            told = b.text() == QString::fromStdU16String(std::u16string(NothingToPrint));
            b.button(QMessageBox::Ok)->click();
        });
        Press(*form, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(told);
    }
    // 150 receipts, opened from an export, the last of them longer than a
    // page is wide.
    QTemporaryDir folder;
    const QString journal = folder.filePath("ekl.txt");
    {
        std::ofstream out(QFile::encodeName(journal).toStdString(), std::ios::binary);
        out << "\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 1\n";  // Чек № 1
        for (int i = 2; i < 150; ++i) out << "line " << i << "\n";
        out << std::string(100, 'x') << "END\n";
    }
    form->OpenExport(QFile::encodeName(journal).toStdString());
    {
        bool shown = false;
        auto cancel = WhenModal<QPrintDialog>([&](QPrintDialog& d) {
            shown = true;
            d.reject();
        });
        Press(*form, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(shown);
    }
    const QString pdf = folder.filePath("ekl.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    form->Print(printer);
    const std::string info = Poppler("pdfinfo", pdf);
    const QRegularExpressionMatch pages = QRegularExpression("Pages: +(\\d+)").match(QString::fromStdString(info));
    ASSERT_TRUE(pages.hasMatch()) << info;
    const int count = pages.captured(1).toInt();
    EXPECT_GE(count, 2);  // 150 rows do not fit on an A4 page at 10 points
    EXPECT_EQ(QString::fromStdU16String(form->State().Status()), "150 lines printed on " + QString::number(count) + " pages");
    const QString text = QString::fromStdString(Poppler("pdftotext", pdf));
    const QRegularExpression header("ekl\\.txt" + Dash + "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d" + Dash + "page (\\d+) of (\\d+)");
    int headers = 0;
    for (auto match = header.globalMatch(text); match.hasNext(); ++headers) {
        const QRegularExpressionMatch m = match.next();
        EXPECT_EQ(m.captured(1).toInt(), headers + 1);
        EXPECT_EQ(m.captured(2).toInt(), count);
    }
    EXPECT_EQ(headers, count) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\xd0\xa7\xd0\xb5\xd0\xba \xe2\x84\x96 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains("line 149"));
    // The long line wrapped, nothing of it cut off.
    QString joined = text;
    joined.remove(QRegularExpression("\\s"));
    EXPECT_TRUE(joined.contains(QString(100, 'x') + "END")) << text.toStdString();
    // A printer that cannot start (a folder that is not there): the box says
    // so, and the status.
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    nowhere.setOutputFileName(folder.filePath("missing/ekl.pdf"));
    EXPECT_THROW(form->Print(nowhere), Exception);
    EXPECT_EQ(QString::fromStdU16String(form->State().Status()), "Print failed");
    // A read prints under the register's name.
    Server().Reply(0).Reply(0, "35;1;a;00;");
    server->Run();
    form->btnReadEKL->click();
    form->Print(printer);
    EXPECT_TRUE(QRegularExpression("^EKL of ECR 1" + Dash + "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d" + Dash + "page 1 of 1\\s+a\\s*$")
                    .match(QString::fromStdString(Poppler("pdftotext", pdf)))
                    .hasMatch());
}
