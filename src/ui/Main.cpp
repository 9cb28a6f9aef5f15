#include "ui/Main.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>

#include <functional>

#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "ui/JournalPrint.h"
#include "ui/QtText.h"
#include "window/FindText.h"
#include "window/MainForm.h"
#include "window/WindowRules.h"

namespace {

QRect Rect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

// Where a file dialog starts: the last folder used while it is there, else
// the documents, never the folder the program happens to run in.
QString DialogFolder(const QSettings& settings) {
    const QString last = settings.value(LastFolderKey).toString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !last.isEmpty() && QDir(last).exists() ? last : QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

TfmMain::TfmMain(std::uint8_t ecr, QWidget* parent) : QWidget(parent), FState(ecr) {
    setupUi(this);
    setWindowTitle(QString::fromStdU16String(MainTitle(ecr)));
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
        {QKeySequence::Open, [this] { OpenExportClick(); }},
        {QKeySequence::Print, [this] { PrintClick(); }},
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

void TfmMain::btnReadEKLClick(QObject*) { ShowJobEnd(FState.Read(RunEcrThread)); }

void TfmMain::ShowJobEnd(const TJobEnd& end) {
    if (end.Fill) FillMemo(FState.ShownLines());
    ShowShown();
    ShowStatus();
    ShowBox(end.Box);
}

void TfmMain::ShowBox(const TJobBox& box) {
    if (box.Text.empty()) return;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (box.Kind) {
    case TBoxKind::Information: icon = QMessageBox::Information; break;
    case TBoxKind::Warning: icon = QMessageBox::Warning; break;
    case TBoxKind::Error: icon = QMessageBox::Critical; break;
    }
    QMessageBox shown(icon, ApplicationTitle(),
                      QString::fromStdU16String(box.Text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                      QMessageBox::Ok, this);
    shown.setTextFormat(Qt::PlainText);
    shown.exec();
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
    const std::u16string_view what(reinterpret_cast<const char16_t*>(FFindWhat.utf16()), FFindWhat.size());
    const auto found =
        FindNextPlace(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()), what,
                      static_cast<std::size_t>(cursor.selectionStart()), static_cast<std::size_t>(cursor.selectionEnd()),
                      forward);
    if (!found) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(NotFoundText(what)),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    cursor.setPosition(static_cast<int>(found->At));
    cursor.setPosition(static_cast<int>(found->At) + static_cast<int>(FFindWhat.size()), QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
    if (found->Wrapped) PaintStatus(QString::fromStdU16String(std::u16string(WrappedText(forward))));
    else ShowStatus();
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
    // The button says what it starts.
    if (!replaces) dialog.setLabelText(QFileDialog::Accept, "Archive");
    QSettings settings(SettingsOrganization, SettingsApplication);
    dialog.setDirectory(DialogFolder(settings));
    dialog.selectFile(QString::fromStdU16String(FState.SuggestedFileName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    settings.setValue(LastFolderKey, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    return std::pair{QFile::encodeName(dialog.selectedFiles().first()).toStdString(),
                     dialog.selectedNameFilter() == SaveFilterCp1251 ? TJournalEncoding::Cp1251
                                                                     : TJournalEncoding::Utf8};
}

void TfmMain::ArchiveEKLClick() {
    // No "replace it?": a file that holds anything is refused, an empty one taken.
    const auto file = AskFile("Archive EKL", false);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const std::u16string shown = QFile::decodeName(path.c_str()).toStdU16String();
    ShowJobEnd(FState.Archive(path, shown, encoding, "\n", Confirm, RunEcrThread));
}

void TfmMain::SaveEKLAsClick() {
    if (!FState.HasShownLines()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        "Nothing read yet: Save writes the lines of the last read.", QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (const std::u16string question = FState.SaveQuestion(); !question.empty() && !Confirm(question)) return;
    const auto file = AskFile("Save EKL as", true);
    if (!file) return;
    const auto& [path, encoding] = *file;
    const TJobBox box = FState.Save(path, QFile::decodeName(path.c_str()).toStdU16String(), encoding, "\n");
    ShowStatus();
    ShowBox(box);
}

void TfmMain::ShowShown() {
    setWindowTitle(QString::fromStdU16String(FState.Title()));
    Memo1->setReadOnly(!FState.OpenedFile().empty());
}

void TfmMain::OpenExportClick() {
    QFileDialog dialog(this, "Open export");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"EKL exports (*.txt)", "All files (*)"});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QSettings settings(SettingsOrganization, SettingsApplication);
    dialog.setDirectory(DialogFolder(settings));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    settings.setValue(LastFolderKey, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    OpenExport(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

void TfmMain::OpenExport(const std::string& path) {
    TJobEnd end;
    {
        // A long export takes a moment to read and to show.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct TRestore {
            ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        end = FState.Open(path, QFile::decodeName(path.c_str()).toStdU16String());
        if (end.Fill) FillMemo(FState.ShownLines());
    }
    end.Fill = false;
    ShowJobEnd(end);
}

void TfmMain::PrintClick() {
    if (!FState.HasShownLines()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        QString::fromStdU16String(std::u16string(NothingToPrint)), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle("Print");
    if (dialog.exec() != QDialog::Accepted) return;
    Print(printer);
}

void TfmMain::Print(QPrinter& printer) {
    std::size_t pages = 0;
    try {
        pages = PrintJournal(printer, FState.ShownLines(), FState.PrintTitle());
    } catch (...) {
        FState.PrintFailed();  // the box after it says why
        ShowStatus();
        throw;
    }
    FState.Printed(pages);
    ShowStatus();
}

void TfmMain::ShowStatus() { PaintStatus(QString::fromStdU16String(FState.Status())); }

void TfmMain::PaintStatus(const QString& text) {
    FStatusText = text;
    ElideStatus();
}

void TfmMain::ElideStatus() {
    // Cut at its end where the panel is narrow, the whole text in the tooltip.
    const QString shown = lblStatus->fontMetrics().elidedText(FStatusText, Qt::ElideRight, lblStatus->width());
    lblStatus->setText(shown);
    lblStatus->setToolTip(shown == FStatusText ? QString() : FStatusText);
}

void TfmMain::FillMemo(const TStringList& lines) { Memo1->setPlainText(MemoFillText(lines)); }

void TfmMain::btnClearEKLClick(QObject*) {
    if (!Confirm(FState.ClearQuestion())) return;
    ShowJobEnd(FState.Clear(RunEcrThread));
}

bool Confirm(const std::u16string& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QString::fromStdU16String(question),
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
    ElideStatus();
}

QString MemoText(const TStringList& lines) { return DisplayText(lines, {.Line = u"\n"}); }

QString MemoFillText(const TStringList& lines) {
    // A paragraph per line costs the document far more than the text itself.
    // U+2028 is QChar::LineSeparator: a break inside a block.
    return DisplayText(lines, {.Line = u"\u2028", .GroupSize = LinesPerBlock, .Group = u"\n"});
}
