#include "ui/Main.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QShortcut>

#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "ui/QtText.h"
#include "window/FindText.h"
#include "window/JournalSave.h"

#include <functional>
#include "window/MainForm.h"
#include "window/WindowRules.h"

namespace {

QRect Rect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr, QWidget* parent) : QWidget(parent), FState(ecr) {
    setupUi(this);
    setFont(FormFont("MS Sans Serif", 11, false, QFont::SansSerif));
    Memo1->setFont(FormFont("Courier New", 13, false, QFont::TypeWriter));
    connect(btnReadEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnReadEKLClick(btnReadEKL); }, ShowException); });
    connect(btnClearEKL, &QPushButton::clicked, this,
            [this] { HandleExceptions([this] { btnClearEKLClick(btnClearEKL); }, ShowException); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { HandleExceptions([this] { SaveEKLAsClick(); }, ShowException); });
    const std::pair<QKeySequence, std::function<void()>> finds[] = {
        {QKeySequence::Find, [this] { FindClick(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { ArchiveEKLClick(); }},
        {QKeySequence(Qt::Key_F3), [this] { FindNext(true); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindNext(false); }},
    };
    for (const auto& [keys, action] : finds) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [action] { HandleExceptions(action, ShowException); });
    }
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu = MemoMenu();
        menu->exec(Memo1->viewport()->mapToGlobal(at));
    });
    // The stored form of window/MainForm.
    Panel1->setGeometry(0, MainForm::ClientHeight - MainForm::Panel1Height, MainForm::ClientWidth,
                        MainForm::Panel1Height);
    std::vector<TPanelButton> stored;
    for (const auto& [button, place] : PanelButtons()) {
        PressOnEnter(*button);
        stored.push_back(place);
    }
    resize(MainForm::ClientWidth, MainForm::ClientHeight);
    Layout();
    // Small enough for any screen, never so small that the buttons overlap; the
    // button panel and one line of text.
    setMinimumSize(PanelMinimumWidth(stored),
                   Panel1->height() + Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth());
}

std::vector<std::pair<QPushButton*, TPanelButton>> TfmMain::PanelButtons() const {
    return {{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}};
}

void TfmMain::btnReadEKLClick(QObject*) {
    TEcrReadEKLThread thread;
    thread.Ecr = FState.Ecr();
    try {
        RunEcrThread(thread, FState.ReadCaption());
    } catch (const std::exception&) {
        FState.ReadFailed();
        ShowStatus();
        throw;
    }
    FillMemo(thread.Lines);
    // A job stopped before its end was cancelled: what it read is a part.
    FState.ReadEnded(thread.Terminated() ? TReadEnd::Cancelled : TReadEnd::Whole, std::move(thread.Lines));
    ShowStatus();
}

std::unique_ptr<QMenu> TfmMain::MemoMenu() {
    std::unique_ptr<QMenu> menu(Memo1->createStandardContextMenu());
    menu->addSeparator();
    QAction* save = menu->addAction(QString::fromUtf8("Save EKL as\u2026"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { HandleExceptions([this] { SaveEKLAsClick(); }, ShowException); });
    QAction* archive = menu->addAction(QString::fromUtf8("Archive EKL\u2026"));
    archive->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(archive, &QAction::triggered, this,
            [this] { HandleExceptions([this] { ArchiveEKLClick(); }, ShowException); });
    return menu;
}

void TfmMain::FindClick() {
    QInputDialog dialog(this);
    dialog.setWindowTitle("Find");
    dialog.setLabelText("Find what:");
    dialog.setTextValue(FFindWhat);
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty()) return;
    FFindWhat = dialog.textValue();
    FindNext(true);
}

void TfmMain::FindNext(bool forward) {
    if (FFindWhat.isEmpty()) return FindClick();
    const QString text = Memo1->toPlainText();
    QTextCursor cursor = Memo1->textCursor();
    const auto at = FindInText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()),
                             std::u16string_view(reinterpret_cast<const char16_t*>(FFindWhat.utf16()), FFindWhat.size()),
                             static_cast<std::size_t>(forward ? cursor.selectionEnd() : cursor.selectionStart()), forward);
    if (!at) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), "Cannot find \"" + FFindWhat + "\".",
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    cursor.setPosition(static_cast<int>(*at));
    cursor.setPosition(static_cast<int>(*at) + static_cast<int>(FFindWhat.size()), QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

std::optional<std::pair<std::string, TJournalEncoding>> TfmMain::AskFile(const QString& title, bool replaces) {
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({SaveFilterUtf8, SaveFilterCp1251});
    dialog.setDefaultSuffix("txt");
    // The same dialog wherever it runs, and one the tests can answer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !replaces);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::pair{QFile::encodeName(dialog.selectedFiles().first()).toStdString(),
                     dialog.selectedNameFilter() == SaveFilterCp1251 ? TJournalEncoding::Cp1251
                                                                     : TJournalEncoding::Utf8};
}

void TfmMain::ArchiveEKLClick() {
    // No "replace it?": a file that holds anything is refused, an empty one taken.
    const auto file = AskFile("Archive EKL", false);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const QString shown = QFile::decodeName(path.c_str());
    if (!Confirm(FState.ArchiveQuestion(shown.toStdString()))) return;
    const TArchiveEnd end = FState.Archive(path, encoding, "\n", RunEcrThread);
    if (end.Exported) FillMemo(FState.ShownLines());
    ShowStatus();
    const bool cleared = end.Cleared();
    QMessageBox box(cleared ? QMessageBox::Information : QMessageBox::Warning, ApplicationTitle(),
                    QString::fromStdString(FState.ArchiveReport(shown.toStdString(), end)), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TfmMain::SaveEKLAsClick() {
    if (!FState.HasShownLines()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        "Nothing read yet: Save writes the lines of the last read.", QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (const std::string question = FState.SaveQuestion(); !question.empty() && !Confirm(question)) return;
    const auto file = AskFile("Save EKL as", true);
    if (!file) return;
    const auto& [path, encoding] = *file;
    try {
        SaveJournal(path, FState.ShownLines(), encoding, "\n");
    } catch (const Exception& e) {
        // The message names the file in UTF-8, not in the system's code page.
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromUtf8(e.Message()), QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void TfmMain::ShowStatus() { lblStatus->setText(DisplayText(FState.Status())); }

void TfmMain::FillMemo(const TStringList& lines) { Memo1->setPlainText(MemoFillText(lines)); }

void TfmMain::btnClearEKLClick(QObject*) {
    if (!Confirm(FState.ClearQuestion())) return;
    TEcrClearEKLThread thread;
    thread.Ecr = FState.Ecr();
    RunEcrThread(thread, FState.ClearCaption());
    if (thread.Terminated()) return;  // may or may not have cleared: nothing to say for sure
    FState.Cleared();
    ShowStatus();
}

bool Confirm(const std::string& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), DisplayText(question),
                    QMessageBox::Yes | QMessageBox::No, TApplication::MainForm());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // a stray Enter or Space keeps the journal
    return box.exec() == QMessageBox::Yes;
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Layout();
}

void TfmMain::Layout() {
    AlignBottom(*Panel1);
    AlignClient(*Memo1, Panel1->height());
    for (const auto& [button, place] : PanelButtons()) button->setGeometry(Rect(PlaceInPanel(place, width())));
    lblStatus->setGeometry(Rect(PanelStatusBounds(width())));
}

QString MemoText(const TStringList& lines) { return DisplayText(lines, {.Line = u"\n"}); }

QString MemoFillText(const TStringList& lines) {
    // A paragraph per line costs the document far more than the text itself.
    // U+2028 is QChar::LineSeparator: a break inside a block.
    return DisplayText(lines, {.Line = u"\u2028", .GroupSize = LinesPerBlock, .Group = u"\n"});
}
