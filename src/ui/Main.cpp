#include "ui/Main.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include "ui/Application.h"
#include "ui/ButtonKeys.h"
#include "ui/EcrComm.h"
#include "ui/FormLayout.h"
#include "ui/QtText.h"
#include "window/FindText.h"
#include "window/MainForm.h"
#include "window/WindowRules.h"

namespace {

QRect Rect(const TBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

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
    MakeMenus();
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
    // The stored client area below the menu bar.
    resize(MainForm::ClientWidth, MenuBar1->height() + MainForm::ClientHeight);
    Layout();
    // Small enough for any screen, never so small that the buttons overlap; the
    // menu bar, the button panel and one line of text.
    setMinimumSize(PanelMinimumWidth(stored), MenuBar1->height() + Panel1->height() +
                                                  Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth());
    // Where it was last closed; Qt moves a place that is off every screen now
    // back onto one.
    if (const QByteArray geometry = QSettings(SettingsOrganization, SettingsApplication).value(GeometryKey).toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);
}

QKeySequence KeysOf(const TShortcut& keys) {
    if (keys.Empty()) return QKeySequence();
    const int key = keys.Letter ? Qt::Key_A + (keys.Letter - 'A') : Qt::Key_F1 + (keys.Function - 1);
    return QKeySequence(key | (keys.Ctrl ? Qt::CTRL : Qt::KeyboardModifiers()) |
                        (keys.Shift ? Qt::SHIFT : Qt::KeyboardModifiers()));
}

void TfmMain::MakeMenus() {
    MenuBar1 = new QMenuBar(this);
    MenuBar1->setNativeMenuBar(false);  // a part of the window, as in the Windows window
    for (const TWindowMenu which : WindowMenus) {
        QMenu* menu = MenuBar1->addMenu(QString::fromStdU16String(std::u16string(MenuTitle(which))));
        for (const TWindowCommandInfo& row : WindowCommands) {
            if (row.Menu != which) continue;
            if (row.GroupStart && !menu->isEmpty()) menu->addSeparator();
            auto* action = new QAction(QString::fromStdU16String(std::u16string(row.Caption)), this);
            action->setShortcut(KeysOf(row.Keys));
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this,
                    [this, command = row.Command] { HandleExceptions([&] { RunCommand(command); }, ShowException); });
            menu->addAction(action);
            addAction(action);  // its shortcut works wherever the focus is in the window
            FActions[static_cast<std::size_t>(row.Command)] = action;
        }
    }
    MenuBar1->adjustSize();
    Action(TWindowCommand::Copy)->setEnabled(false);
    connect(Memo1, &QPlainTextEdit::copyAvailable, Action(TWindowCommand::Copy), &QAction::setEnabled);
    // Not built yet.
    Action(TWindowCommand::OpenExport)->setEnabled(false);
    Action(TWindowCommand::Print)->setEnabled(false);
}

void TfmMain::RunCommand(TWindowCommand command) {
    switch (command) {
    case TWindowCommand::OpenExport: return OpenExportClick();
    case TWindowCommand::SaveEKLAs: return SaveEKLAsClick();
    case TWindowCommand::ArchiveEKL: return ArchiveEKLClick();
    case TWindowCommand::Print: return PrintClick();
    case TWindowCommand::Quit: close(); return;
    case TWindowCommand::Copy: return Memo1->copy();
    case TWindowCommand::SelectAll: return Memo1->selectAll();
    case TWindowCommand::Find: return FindClick();
    case TWindowCommand::FindNext: return FindNext(true);
    case TWindowCommand::FindPrevious: return FindNext(false);
    case TWindowCommand::KeyboardShortcuts: return ShowShortcuts();
    case TWindowCommand::About: return ShowAbout();
    }
}

void TfmMain::OpenExportClick() {}
void TfmMain::PrintClick() {}

void TfmMain::ShowShortcuts() {
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(ShortcutList()),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setFont(Memo1->font());  // the keys and the captions in their columns
    box.exec();
}

void TfmMain::ShowAbout() {
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), QString::fromStdU16String(AboutText(READEKL_VERSION)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(windowIcon().pixmap(48));
    box.exec();
}

void TfmMain::closeEvent(QCloseEvent* e) {
    QSettings(SettingsOrganization, SettingsApplication).setValue(GeometryKey, saveGeometry());
    QWidget::closeEvent(e);
}

std::vector<std::pair<QPushButton*, TPanelButton>> TfmMain::PanelButtons() const {
    return {{btnReadEKL, MainForm::btnReadEKL}, {btnClearEKL, MainForm::btnClearEKL}};
}

void TfmMain::btnReadEKLClick(QObject*) { ShowJobEnd(FState.Read(RunEcrThread)); }

void TfmMain::ShowJobEnd(const TJobEnd& end) {
    if (end.Fill) FillMemo(FState.ShownLines());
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
    // The edit's Copy and Select All are the window's, so each command is one action.
    for (const auto& [name, command] : {std::pair{"edit-copy", TWindowCommand::Copy},
                                        std::pair{"select-all", TWindowCommand::SelectAll}}) {
        for (QAction* own : menu->actions()) {
            if (own->objectName() != QLatin1String(name)) continue;
            menu->insertAction(own, Action(command));
            menu->removeAction(own);
        }
    }
    menu->addSeparator();
    for (const TWindowCommandInfo& row : WindowCommands)
        if (row.InContextMenu) menu->addAction(Action(row.Command));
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
    // The last folder used while it is there, else the documents: never the
    // folder the program happens to run in.
    QSettings settings(SettingsOrganization, SettingsApplication);
    const QString last = settings.value(LastFolderKey).toString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(!last.isEmpty() && QDir(last).exists() ? last
                        : QDir(documents).exists()             ? documents
                                                               : QDir::homePath());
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
    MenuBar1->setGeometry(0, 0, width(), MenuBar1->height());
    AlignBottom(*Panel1);
    AlignClient(*Memo1, MenuBar1->height(), Panel1->height());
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
